#include "common/CompactSet.h"

#include <algorithm>

namespace tarvok {

namespace {

// The unsorted tail is searched linearly, and each merge moves the whole sorted array: a tail
// of about the square root of the array's size keeps both near the root of the size per value
// (32 values for a thousand, 1,024 for a million).
constexpr std::size_t kMinRecentLimit = 32;

std::size_t RecentLimit(std::size_t sortedSize) {
    std::size_t limit = kMinRecentLimit;
    while (limit * limit < sortedSize) {
        limit *= 2;
    }
    return limit;
}

}  // namespace

bool CompactSet::contains(std::uint64_t value) const {
    return std::binary_search(sorted_.begin(), sorted_.end(), value) ||
           std::find(recent_.begin(), recent_.end(), value) != recent_.end();
}

bool CompactSet::insert(std::uint64_t value) {
    if (contains(value)) {
        return false;
    }
    recent_.push_back(value);
    if (recent_.size() >= RecentLimit(sorted_.size())) {
        mergeRecent();
    }
    return true;
}

void CompactSet::clear() {
    sorted_ = {};
    recent_ = {};
}

// Merges from the back, in place: no second copy of the sorted array at any time.
void CompactSet::mergeRecent() {
    std::sort(recent_.begin(), recent_.end());
    std::size_t from = sorted_.size();
    std::size_t extra = recent_.size();
    sorted_.resize(from + extra);
    std::size_t to = sorted_.size();
    while (extra > 0) {
        if (from > 0 && sorted_[from - 1] > recent_[extra - 1]) {
            sorted_[--to] = sorted_[--from];
        } else {
            sorted_[--to] = recent_[--extra];
        }
    }
    recent_.clear();
}

bool FileIdSet::contains(const FileKey& file) const {
    for (const auto& [device, inodes] : devices_) {
        if (device == file.device) {
            return inodes.contains(file.inode);
        }
    }
    return false;
}

void FileIdSet::insert(const FileKey& file) {
    for (auto& [device, inodes] : devices_) {
        if (device == file.device) {
            inodes.insert(file.inode);
            return;
        }
    }
    devices_.emplace_back(file.device, CompactSet{});
    devices_.back().second.insert(file.inode);
}

// FNV-1a: fast, and good enough for a fingerprint that is always checked.
std::uint64_t FingerprintOf(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace tarvok
