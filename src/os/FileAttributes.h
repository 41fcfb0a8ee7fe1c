#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/FileKey.h"

namespace tarvok {

// How Tarvok sees a path's attributes. On Linux a file is hidden when its name starts with "."
// and read-only when its owner write bit is clear (the mode bits, not access(): root may write
// anything); there are no system files and every file carries the archive bit. On Windows they
// are the file's own attribute bits.
struct FileAttributes {
    bool exists = false;
    bool regular = false;    // a regular file, also through a symbolic link
    bool directory = false;  // a folder, also through a symbolic link
    bool hidden = false;
    bool readOnly = false;
    bool system = false;
    bool archive = false;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Why a path that is not found could not be looked at (ENOENT when nothing is there; EACCES
    // when a folder on the way may not be searched), 0 when it was found.
    int error = 0;

    // Found by a search for ordinary files: a regular file that is neither hidden nor system.
    bool isOrdinaryFile() const { return exists && regular && !hidden && !system; }
    // Carries the archive bit alone: an ordinary file that is not read-only.
    bool isArchiveOnly() const { return isOrdinaryFile() && archive && !readOnly; }
    FileKey key() const { return {device, inode}; }
};

// Whether both exist and are one file.
inline bool SameFile(const FileAttributes& a, const FileAttributes& b) {
    return a.exists && b.exists && a.key() == b.key();
}

FileAttributes ReadAttributes(const std::string& path);

// A hidden file as the platform makes one, for a message that says why it was not taken.
const char* HiddenFileWords();

// The path with its file name as the folder spells it: where names match whatever their case
// (Windows), "Readme.txt.tvk" may find "README.txt.tvk", and a message names the file that is
// there. The path as given when nothing is found, or where names match exactly.
std::string AsSpelledOnDisk(const std::string& path);

// Whether anything at all (a dangling symbolic link included) stands at the path.
bool NameTaken(const std::string& path);

// Removes a file (not a folder); false with the system's error code in *err.
bool RemoveFile(const std::string& path, int* err);

// Bytes an unprivileged process may still write on the file system that holds the folder (""
// for the current one), or nullopt when the system cannot tell.
std::optional<std::uint64_t> FreeBytesIn(const std::string& folder);

}  // namespace tarvok
