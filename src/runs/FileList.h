#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

// The file list: the work queue of the runs, in the order of addition. The same path may stand
// in it any number of times. Positions are 0-based here.
//
// A run may hold a million items, so the list keeps no more per item than its path: the paths
// lie end to end in large blocks, and the positions sit in a gap buffer, so that removing items
// one after another near the same place (as a run does) moves nothing.
//
// An item found by walking a folder also has a tree base: the byte length of its path's prefix
// that leads to the walked folder's parent, so that the rest ("A/b/c.txt" of "/x/y/A/b/c.txt"
// found under "/x/y/A") is where it stands in the tree. A file added on its own has 0. The base
// is stored behind its path, and only for the items that have one.
class FileList {
public:
    // Told of every change, so that a view can follow the list.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void itemAdded(std::size_t index) = 0;
        virtual void itemRemoved(std::size_t index) = 0;
    };

    void setListener(Listener* listener) { listener_ = listener; }

    // treeBase is at most the path's length.
    void add(std::string path, std::size_t treeBase = 0);
    void removeAt(std::size_t index);
    void clear();
    // Removes the items at the given positions (any order, duplicates ignored).
    void removeSelected(std::vector<std::size_t> indexes);

    std::size_t count() const { return refs_.size() - gapLength(); }
    // Valid until the list changes.
    std::string_view view(std::size_t index) const;
    std::string text(std::size_t index) const { return std::string(view(index)); }
    std::size_t treeBase(std::size_t index) const;
    // A copy of every path, for small lists.
    std::vector<std::string> items() const;

private:
    std::size_t gapLength() const { return gapEnd_ - gapStart_; }
    std::size_t slotOf(std::size_t index) const;
    void moveGapTo(std::size_t index);
    std::uint64_t store(std::string_view path, std::size_t treeBase);
    const char* pathAt(std::uint64_t ref) const;
    std::size_t storedBytes(std::uint64_t ref) const;
    void releaseStorage();

    // Where a path lies: block number in the high half, offset in the low half, and the top bit
    // set when a tree base follows the path. The paths end with a NUL, which no path holds.
    std::vector<std::uint64_t> refs_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
    // A block of path bytes, left uninitialised: its memory is touched only as paths fill it.
    class Block {
    public:
        explicit Block(std::size_t size)
            : bytes_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {}
        Block(const Block& other) : Block(other.size_) {
            std::copy_n(other.bytes_.get(), size_, bytes_.get());
        }
        Block& operator=(const Block& other) {
            *this = Block(other);
            return *this;
        }
        Block(Block&&) noexcept = default;
        Block& operator=(Block&&) noexcept = default;
        ~Block() = default;
        char* data() const { return bytes_.get(); }

    private:
        std::unique_ptr<char[]> bytes_;
        std::size_t size_;
    };
    std::vector<Block> blocks_;
    std::size_t lastBlockSize_ = 0;
    std::size_t lastBlockUsed_ = 0;
    std::size_t bytesStored_ = 0;
    std::size_t bytesRemoved_ = 0;
    Listener* listener_ = nullptr;
};

// One row of the file list's view.
struct FileListRow {
    std::string path;      // column "Path"
    std::string fileName;  // column "File Name"
    std::string kbyte;     // column "kbyte": whole kibibytes, rounded down
    bool encrypted;        // icon "Lock" when true, "Doc" otherwise
};
FileListRow RowOf(const std::string& path, std::uint64_t sizeBytes);

// Whether a path may join the list: a regular file, not hidden, not read-only; folders,
// symbolic links to folders and special files (FIFOs, devices, sockets) are refused.
bool IsAcceptableListFile(const std::string& path);

// AggiungiLstVw: adds the path when it is acceptable; refusals are silent. True when added.
// treeBase: see FileList.
bool AggiungiLstVw(FileList& list, const std::string& path, std::size_t treeBase = 0);

}  // namespace tarvok
