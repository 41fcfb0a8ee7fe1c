#include "runs/FileList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "fileops/OutputNames.h"
#include "os/FileAttributes.h"
#include "os/Paths.h"

namespace tarvok {

namespace {

// Large enough that a million paths take a few dozen blocks, small enough not to matter for a
// short list.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr unsigned kOffsetBits = 32;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
// Set in a reference when a tree base follows the path's NUL; no list reaches 2^31 blocks.
constexpr std::uint64_t kHasTreeBase = std::uint64_t{1} << 63;
using StoredTreeBase = std::uint32_t;

}  // namespace

std::uint64_t FileList::store(std::string_view path, std::size_t treeBase) {
    // A base past the path (or one the stored width cannot hold) is the caller's bug.
    if (treeBase > path.size() || treeBase > std::numeric_limits<StoredTreeBase>::max()) {
        std::abort();
    }
    const std::size_t baseBytes = treeBase == 0 ? 0 : sizeof(StoredTreeBase);
    const std::size_t needed = path.size() + 1 + baseBytes;
    if (blocks_.empty() || lastBlockSize_ - lastBlockUsed_ < needed) {
        lastBlockSize_ = std::max(kBlockBytes, needed);
        blocks_.emplace_back(lastBlockSize_);
        lastBlockUsed_ = 0;
    }
    char* at = blocks_.back().data() + lastBlockUsed_;
    std::copy(path.begin(), path.end(), at);
    at[path.size()] = '\0';
    std::uint64_t ref =
        (static_cast<std::uint64_t>(blocks_.size() - 1) << kOffsetBits) | lastBlockUsed_;
    if (treeBase != 0) {
        const auto stored = static_cast<StoredTreeBase>(treeBase);
        std::memcpy(at + path.size() + 1, &stored, sizeof stored);
        ref |= kHasTreeBase;
    }
    lastBlockUsed_ += needed;
    bytesStored_ += needed;
    return ref;
}

std::size_t FileList::slotOf(std::size_t index) const {
    // An index past the end is the caller's bug, never bad input: it ends the program here
    // rather than travel up through the layers as an exception.
    if (index >= count()) {
        std::abort();
    }
    return index < gapStart_ ? index : index + gapLength();
}

const char* FileList::pathAt(std::uint64_t ref) const {
    return blocks_[(ref & ~kHasTreeBase) >> kOffsetBits].data() + (ref & kOffsetMask);
}

std::size_t FileList::storedBytes(std::uint64_t ref) const {
    const std::size_t baseBytes = (ref & kHasTreeBase) != 0 ? sizeof(StoredTreeBase) : 0;
    return std::strlen(pathAt(ref)) + 1 + baseBytes;
}

std::string_view FileList::view(std::size_t index) const {
    return pathAt(refs_[slotOf(index)]);
}

std::size_t FileList::treeBase(std::size_t index) const {
    const std::uint64_t ref = refs_[slotOf(index)];
    if ((ref & kHasTreeBase) == 0) {
        return 0;
    }
    const char* path = pathAt(ref);
    StoredTreeBase stored = 0;
    std::memcpy(&stored, path + std::strlen(path) + 1, sizeof stored);
    return stored;
}

void FileList::moveGapTo(std::size_t index) {
    if (index < gapStart_) {
        std::move_backward(refs_.begin() + static_cast<std::ptrdiff_t>(index),
                           refs_.begin() + static_cast<std::ptrdiff_t>(gapStart_),
                           refs_.begin() + static_cast<std::ptrdiff_t>(gapEnd_));
    } else {
        std::move(refs_.begin() + static_cast<std::ptrdiff_t>(gapEnd_),
                  refs_.begin() + static_cast<std::ptrdiff_t>(gapEnd_ + index - gapStart_),
                  refs_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
    }
    const std::size_t length = gapLength();
    gapStart_ = index;
    gapEnd_ = index + length;
}

void FileList::releaseStorage() {
    refs_ = {};
    gapStart_ = gapEnd_ = 0;
    blocks_ = {};
    lastBlockSize_ = lastBlockUsed_ = 0;
    bytesStored_ = bytesRemoved_ = 0;
}

void FileList::add(std::string path, std::size_t treeBase) {
    // The window adds and removes for as long as it runs: the removed paths' bytes go once
    // they outweigh the live ones.
    if (bytesRemoved_ > kBlockBytes && bytesRemoved_ > bytesStored_ / 2) {
        std::vector<std::pair<std::string, std::size_t>> live;
        live.reserve(count());
        for (std::size_t i = 0; i < count(); ++i) {
            live.emplace_back(view(i), this->treeBase(i));
        }
        releaseStorage();
        for (const auto& [item, base] : live) {
            refs_.push_back(store(item, base));
        }
    }
    const std::uint64_t ref = store(path, treeBase);
    if (gapLength() > 0 && gapEnd_ == refs_.size()) {
        refs_[gapStart_++] = ref;  // the gap at the end takes the new item
    } else {
        refs_.push_back(ref);
    }
    if (listener_ != nullptr) {
        listener_->itemAdded(count() - 1);
    }
}

void FileList::removeAt(std::size_t index) {
    bytesRemoved_ += storedBytes(refs_[slotOf(index)]);
    moveGapTo(index);
    ++gapEnd_;
    if (count() == 0) {
        releaseStorage();
    }
    if (listener_ != nullptr) {
        listener_->itemRemoved(index);
    }
}

void FileList::clear() {
    while (count() > 0) {
        removeAt(0);
    }
}

std::vector<std::string> FileList::items() const {
    std::vector<std::string> all;
    all.reserve(count());
    for (std::size_t i = 0; i < count(); ++i) {
        all.emplace_back(view(i));
    }
    return all;
}

void FileList::removeSelected(std::vector<std::size_t> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // From the back, so that the positions still to remove do not move.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it < count()) {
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

bool AggiungiLstVw(FileList& list, const std::string& path, std::size_t treeBase) {
    if (!IsAcceptableListFile(path)) {
        return false;
    }
    list.add(path, treeBase);
    return true;
}

}  // namespace tarvok
