#pragma once

// The platform's side of the folder walk (os/FolderWalk.h): opening a folder without following
// a link, and listing it. Used by the walk alone.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "os/FolderWalk.h"

namespace tarvok {

// A folder held open while it is walked: on Linux its descriptor, which its subfolders are
// opened from; on Windows a handle that keeps it from being renamed or deleted meanwhile.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(std::intptr_t native) : native_(native) {}
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    FolderHandle(FolderHandle&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        std::swap(native_, other.native_);
        return *this;
    }

    bool isOpen() const { return native_ != kNone; }
    std::intptr_t native() const { return native_; }

private:
    // Neither a descriptor nor a handle (INVALID_HANDLE_VALUE is -1 too).
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t native_ = kNone;
};

// What opening a folder gave: the folder, or what stands at its name instead (a link, a file, a
// special file; Unreadable with the error for a folder that cannot be opened), or nothing.
struct OpenedFolder {
    FolderHandle folder;
    FileKey key;  // the folder's identity, when it was opened
    WalkEntryKind found = WalkEntryKind::Unreadable;
    bool missing = false;
    int error = 0;
};

// The folder at path, a link there not followed.
OpenedFolder OpenRootFolder(const std::string& path);
// The subfolder `name` of parent, whose own path is path.
OpenedFolder OpenSubfolder(const FolderHandle& parent, const std::string& path,
                           const std::string& name);

struct ListedEntry {
    std::string name;
    WalkEntryKind kind = WalkEntryKind::File;  // Folder for a subfolder, never yet opened
    int error = 0;
};

// Every entry of the folder open at `folder` (path: its path), in no particular order, "." and
// ".." left out; false with the system's error in *err when it could not be read to its end.
bool ListFolder(const FolderHandle& folder, const std::string& path,
                std::vector<ListedEntry>* entries, int* err);

}  // namespace tarvok
