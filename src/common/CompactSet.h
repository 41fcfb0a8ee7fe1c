#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "os/FileKey.h"

namespace tarvok {

// A set of 64-bit numbers at 8 bytes each, for the per-item records of a run that may hold a
// million items: a sorted array, and a short unsorted tail merged into it now and then.
class CompactSet {
public:
    bool contains(std::uint64_t value) const;
    // False when the value was there already.
    bool insert(std::uint64_t value);
    void clear();
    // Room for this many values, so that growing never holds two copies of the array at once.
    void reserve(std::size_t count) { sorted_.reserve(count); }
    std::size_t size() const { return sorted_.size() + recent_.size(); }

private:
    void mergeRecent();

    std::vector<std::uint64_t> sorted_;
    std::vector<std::uint64_t> recent_;
};

// The files a run wrote, by device and inode: exact, 8 bytes a file.
class FileIdSet {
public:
    bool contains(const FileKey& file) const;
    void insert(const FileKey& file);
    void clear() { devices_.clear(); }

private:
    std::vector<std::pair<std::uint64_t, CompactSet>> devices_;
};

// A 64-bit fingerprint of a text. Equal fingerprints only say that the texts may be equal:
// a decision that matters checks the texts themselves.
std::uint64_t FingerprintOf(std::string_view text);

}  // namespace tarvok
