#include "runs/FileList.h"

#include <algorithm>

#include "fileops/OutputNames.h"
#include "os/FileAttributes.h"
#include "common/Module1.h"

namespace tarvok {

void FileList::add(std::string path) {
    items_.push_back(std::move(path));
    if (listener_ != nullptr) {
        listener_->itemAdded(items_.size() - 1);
    }
}

void FileList::removeAt(std::size_t index) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    if (listener_ != nullptr) {
        listener_->itemRemoved(index);
    }
}

void FileList::clear() {
    while (!items_.empty()) {
        removeAt(0);
    }
}

void FileList::removeSelected(std::vector<std::size_t> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // From the back, so that the positions still to remove do not move.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it < items_.size()) {
            removeAt(*it);
        }
    }
}

FileListRow RowOf(const std::string& path, std::uint64_t sizeBytes) {
    return {path, FileNameOf(path), std::to_string(sizeBytes / 1024), IsEncryptedFileName(path)};
}

bool IsAcceptableListFile(const std::string& path) {
    return ReadAttributes(path).isArchiveOnly();
}

bool AggiungiLstVw(FileList& list, const std::string& path) {
    if (!IsAcceptableListFile(path)) {
        return false;
    }
    list.add(path);
    return true;
}

}  // namespace tarvok
