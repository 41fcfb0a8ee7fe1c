#include "fileops/RunFolders.h"

#include <cerrno>
#include <utility>

#include "common/ProblemTexts.h"
#include "fileops/OutputNames.h"
#include "os/Paths.h"

namespace tarvok {

namespace {

constexpr const char* kNoLongerListed = "is no longer the file that was listed: ";

// Which folder an item is in, and how it is reached: the same folder named by a walk and on its
// own are reached in different ways.
std::string ItemKey(const std::string& path, std::size_t treeBase) {
    std::string key = FolderOf(path);
    key += '\0';
    key += std::to_string(treeBase);
    return key;
}

FolderRef ReachFolder(const std::string& path, std::size_t treeBase, int* err) {
    if (treeBase == 0) {
        return HeldFolder::open(FolderOf(path), err);
    }
    // The walked folder's parent was named by the user; from the walked folder on, nothing.
    const FolderRef parent = HeldFolder::open(path.substr(0, treeBase), err);
    return parent ? HeldFolder::beneath(parent, TreeRelativeFolder(path, treeBase), err) : nullptr;
}

}  // namespace

std::string UnreachedFolderProblem(int err) {
    switch (err) {
        case ELOOP:
            return std::string(kNoLongerListed) + "a folder on its path was replaced by a link";
        case ENOTDIR:
            return std::string(kNoLongerListed) + "a folder on its path is no longer a folder";
        default:
            return CannotBeRead(err);
    }
}

ReachedItem RunFolders::reach(const std::string& path, std::size_t treeBase) {
    ReachedItem item;
    item.file.name = FileNameOf(path);
    std::string key = ItemKey(path, treeBase);
    if (key != itemKey_ || !itemFolder_) {
        int err = 0;
        itemFolder_ = ReachFolder(path, treeBase, &err);
        itemKey_ = itemFolder_ ? std::move(key) : std::string();
        if (!itemFolder_) {
            item.problem = UnreachedFolderProblem(err);
            return item;
        }
    }
    item.file.folder = itemFolder_;
    return item;
}

FolderRef RunFolders::destination(const std::string& folder, int* err) {
    if (!destination_ || destinationPath_ != folder) {
        destination_ = HeldFolder::open(folder, err);
        destinationPath_ = folder;
    }
    return destination_;
}

FolderRef RunFolders::treeFolder(const std::string& path) const {
    return path == treePath_ ? treeFolder_ : nullptr;
}

void RunFolders::keepTreeFolder(std::string path, FolderRef folder) {
    treePath_ = std::move(path);
    treeFolder_ = std::move(folder);
}

void RunFolders::release() {
    *this = RunFolders{};
}

}  // namespace tarvok
