#include "fileops/RunFolders.h"

#include <cerrno>
#include <utility>
#include <vector>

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

}  // namespace

void FolderChain::start(std::string rootKey, FolderRef root) {
    rootKey_ = std::move(rootKey);
    root_ = std::move(root);
    levels_.clear();
}

FolderRef FolderChain::reach(std::string_view relative, const Step& step, int* err,
                             std::string* failedAt) {
    const std::vector<std::string_view> names = NamesOfRelativePath(relative);
    std::size_t shared = 0;
    while (shared < names.size() && shared < levels_.size() &&
           levels_[shared].first == names[shared]) {
        ++shared;
    }
    levels_.resize(shared);
    FolderRef folder = shared == 0 ? root_ : levels_.back().second;
    for (std::size_t i = shared; i < names.size(); ++i) {
        FolderRef next = step(folder, names[i], i, err);
        if (!next) {
            *failedAt = folder->pathOf(names[i]);
            return nullptr;
        }
        folder = next;
        levels_.emplace_back(std::string(names[i]), folder);
    }
    return folder;
}

FolderRef RunFolders::reachFolder(const std::string& path, std::size_t treeBase, int* err) {
    if (treeBase == 0) {
        return HeldFolder::open(FolderOf(path), err);
    }
    // The walked folder's parent was named by the user; from the walked folder on, nothing.
    std::string parentPath = path.substr(0, treeBase);
    if (walked_.rootKey() != parentPath) {
        FolderRef parent = HeldFolder::open(parentPath, err);
        if (!parent) {
            return nullptr;
        }
        walked_.start(std::move(parentPath), std::move(parent));
    }
    const auto beneath = [](const FolderRef& parent, std::string_view name, std::size_t,
                            int* stepError) {
        return HeldFolder::beneath(parent, name, stepError);
    };
    std::string failedAt;
    return walked_.reach(TreeRelativeFolder(path, treeBase), beneath, err, &failedAt);
}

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
        itemFolder_ = reachFolder(path, treeBase, &err);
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
        outputLevels_.start(folder, destination_);
    }
    return destination_;
}

void RunFolders::release() {
    *this = RunFolders{};
}

}  // namespace tarvok
