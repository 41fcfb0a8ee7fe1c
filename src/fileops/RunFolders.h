#pragma once

// The folders a run holds while it works: the one each item was found in, resolved when the
// run starts on the item, and the ones its outputs go into. Everything the run does to a file
// goes through them (see HeldFolder), never through its path again.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/HeldFolder.h"

namespace tarvok {

// The folders from a root down to the last folder reached through it. A walk goes depth first, so
// the next folder shares most of its levels with the last: only the levels below those are
// opened (or made), each from the one above it.
class FolderChain {
public:
    // Opens or makes the level `name`, the index-th below the root, in parent; nullptr with
    // the system's error code in *err.
    using Step = std::function<FolderRef(const FolderRef& parent, std::string_view name,
                                         std::size_t index, int* err)>;

    // Where the chain starts: a root held already, known by key.
    const std::string& rootKey() const { return rootKey_; }
    void start(std::string rootKey, FolderRef root);

    // The folder `relative` (names joined by separators) below the root. nullptr with the
    // system's error code in *err and the path of the level that failed in *failedAt.
    FolderRef reach(std::string_view relative, const Step& step, int* err, std::string* failedAt);

private:
    std::string rootKey_;
    FolderRef root_;
    std::vector<std::pair<std::string, FolderRef>> levels_;
};

// An item reached, or why it could not be (the words after its path in a log line).
struct ReachedItem {
    FileInFolder file;
    std::string problem;
    bool reached() const { return problem.empty(); }
};

class RunFolders {
public:
    // The item at path as the list holds it. One added on its own (treeBase 0) is reached as it
    // is named, links followed; one found by walking a folder, beneath that folder's parent
    // without any link, so that a folder on its path swapped for a link since the walk leads
    // nowhere else.
    ReachedItem reach(const std::string& path, std::size_t treeBase);

    // The run's destination folder, opened at its first use and held to the run's end; nullptr
    // with the system's error code in *err.
    FolderRef destination(const std::string& folder, int* err);

    // Whether folder is the run's destination itself (not a level made under it).
    bool isDestination(const HeldFolder& folder) const {
        return destination_ && destination_->key() == folder.key();
    }

    // The levels of a walked tree's outputs under the destination, as last made.
    FolderChain& outputLevels() { return outputLevels_; }

    // Lets every folder go (a run's end): none stays busy after it.
    void release();

private:
    FolderRef reachFolder(const std::string& path, std::size_t treeBase, int* err);

    std::string itemKey_;
    FolderRef itemFolder_;
    FolderChain walked_;  // below the parent of the walked folder of the last walked item
    std::string destinationPath_;
    FolderRef destination_;
    FolderChain outputLevels_;
};

// The words after an item's path when its folder could not be reached (err from HeldFolder).
std::string UnreachedFolderProblem(int err);

}  // namespace tarvok
