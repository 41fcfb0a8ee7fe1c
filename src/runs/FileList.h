#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvok {

// The file list: the work queue of the runs, in the order of addition. The same path may stand
// in it any number of times. Positions are 0-based here.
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

    void add(std::string path);
    void removeAt(std::size_t index);
    void clear();
    // Removes the items at the given positions (any order, duplicates ignored).
    void removeSelected(std::vector<std::size_t> indexes);

    std::size_t count() const { return items_.size(); }
    const std::string& text(std::size_t index) const { return items_.at(index); }
    const std::vector<std::string>& items() const { return items_; }

private:
    std::vector<std::string> items_;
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
bool AggiungiLstVw(FileList& list, const std::string& path);

}  // namespace tarvok
