#pragma once

// A folder held open while a run works in it, and a file reached through it.
//
// A run finds its items long before it works on them (a folder walk, a list filled in the
// window), and anyone who may write in a folder of theirs can rename a folder, or put a link in
// its place, meanwhile. So a run resolves each item once, when it starts on it, and from then on
// reads it, writes beside it, checks it and deletes it through the folder it found: on Linux the
// folder's descriptor (every call relative to it), on Windows a handle that forbids renaming or
// deleting the folder (and each folder above it up to the walked one) while it is held, so that
// the path under it leads where it led when it was opened.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/FileAttributes.h"
#include "os/FileIdentity.h"

namespace tarvok {

class HeldFolder;
using FolderRef = std::shared_ptr<const HeldFolder>;

class HeldFolder {
public:
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // The folder at path ("" for the current one), links followed: a folder the user named is
    // taken as named. nullptr with the system's error code in *err.
    static FolderRef open(const std::string& path, int* err);

    // The folder `relative` (names joined by separators) beneath `from`, never through a link:
    // ELOOP in *err when a step is a link (on Windows any reparse point), ENOTDIR when it is
    // no folder, EINVAL for "." or "..".
    static FolderRef beneath(const FolderRef& from, std::string_view relative, int* err);

    // The folder `name` in `from`, made when missing (as MakeFolder makes it, after `model`),
    // then opened as beneath() opens it: a link standing there is refused, never followed.
    static FolderRef made(const FolderRef& from, std::string_view name, const std::string& model,
                          int* err);

    // The path it was reached by, for messages (and on Windows for the calls under it).
    const std::string& path() const { return path_; }
    // The path of a file in it.
    std::string pathOf(std::string_view name) const;
    // Its descriptor on Linux, every call on the files in it being made relative to it; -1 on
    // Windows.
    int descriptor() const { return fd_; }
    // The folder itself, device and inode.
    FileKey key() const { return key_; }

private:
    HeldFolder() = default;
#ifndef _WIN32
    // The folder open at fd, reached by path; nullptr (fd closed) with *err when fd is -1 or
    // cannot be looked at.
    static FolderRef held(int fd, std::string path, int* err);
#endif

    std::string path_;
    int fd_ = -1;
    FileKey key_;
#ifdef _WIN32
    void* handle_ = nullptr;  // the folder's handle, without delete sharing
    FolderRef parent_;        // the folders above, held as long as this one
#endif
};

// A file of a run: the folder it was found in, held, and its name there.
struct FileInFolder {
    FolderRef folder;
    std::string name;

    std::string path() const { return folder->pathOf(name); }
};

// What stands at the name now, without following a link there.
std::optional<FileIdentity> IdentityAt(const FileInFolder& file);
// Whether the name still leads to the file read, unchanged (a link there now never does).
bool StillTheFileRead(const FileInFolder& file, const FileIdentity& read);
// The attributes of what stands at the name, a link itself rather than what it leads to.
FileAttributes AttributesAt(const FileInFolder& file);
// Whether anything at all (a link included) has the name.
bool NameTaken(const FileInFolder& file);
// Removes the file under the name (never what a link there leads to); false with the system's
// error code in *err.
bool RemoveFile(const FileInFolder& file, int* err);
// Flushes the file system that holds the folder to disk (see FlushFileSystemOf).
bool FlushFileSystemOf(const HeldFolder& folder, int* err);

}  // namespace tarvok
