#pragma once

// The folders a run holds while it works: the one each item was found in, resolved when the
// run starts on the item, and the ones its outputs go into. Everything the run does to a file
// goes through them (see HeldFolder), never through its path again.

#include <cstddef>
#include <string>

#include "os/HeldFolder.h"

namespace tarvok {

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

    // The folder last made for a walked tree's outputs, when it is the one at path.
    FolderRef treeFolder(const std::string& path) const;
    void keepTreeFolder(std::string path, FolderRef folder);

    // Lets every folder go (a run's end): none stays busy after it.
    void release();

private:
    std::string itemKey_;
    FolderRef itemFolder_;
    std::string destinationPath_;
    FolderRef destination_;
    std::string treePath_;
    FolderRef treeFolder_;
};

// The words after an item's path when its folder could not be reached (err from HeldFolder).
std::string UnreachedFolderProblem(int err);

}  // namespace tarvok
