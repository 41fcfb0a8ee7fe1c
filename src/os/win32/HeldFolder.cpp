/*
 * Holds folders open on Windows so that paths built under them keep leading to the same folders.
 * open takes a starting folder; beneath walks a relative path one name at a time; made creates a
 * folder and then walks to it. Each held folder keeps a handle, its path, a volume-and-index key
 * and its parent, so the whole chain stays held. The FileInFolder functions act through the held
 * folder's path.
 */
#include "os/HeldFolder.h"

#include <cerrno>

#include "os/FileAttributes.h"
#include "os/FileIo.h"
#include "os/MakeFolders.h"
#include "os/Paths.h"
#include "os/win32/Win32.h"

namespace tarvok {

namespace {

// Others may go on reading and writing in the folder, but not rename or delete it (nor any
// folder above it that the run also holds) while it is held: the path under it keeps leading
// where it led when it was opened.
constexpr DWORD kShareAllButDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

enum class AtReparsePoint { Follow, Refuse };

HANDLE OpenFolderHandle(const std::string& path, AtReparsePoint at) {
    // Backup semantics is what lets CreateFileW open a folder at all. Refuse opens a link or
    // junction itself, not its target, so its reparse-point attribute can be seen.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (at == AtReparsePoint::Refuse) {
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    return ::CreateFileW(win32::ApiPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAllButDelete,
                         nullptr, OPEN_EXISTING, flags, nullptr);
}

}  // namespace

HeldFolder::~HeldFolder() {
    if (handle_ != nullptr) {
        ::CloseHandle(static_cast<HANDLE>(handle_));
    }
}

std::string HeldFolder::pathOf(std::string_view name) const {
    std::string path = path_;
    // No separator is added after an empty path, a trailing separator or a bare drive: "C:" with
    // "x" gives "C:x", "a" with "b" gives "a\b".
    if (!path.empty() && !IsPathSeparator(path.back()) && path.back() != ':') {
        path += '\\';
    }
    path += name;
    return path;
}

FolderRef HeldFolder::open(const std::string& path, int* err) {
    // An empty path opens the current folder, but path_ stays empty so pathOf yields names
    // relative to it.
    const std::string named = path.empty() ? std::string(".") : path;
    std::shared_ptr<HeldFolder> folder(new HeldFolder);
    const HANDLE h = OpenFolderHandle(named, AtReparsePoint::Follow);
    if (h == INVALID_HANDLE_VALUE) {
        *err = win32::LastErrorCode();
        return nullptr;
    }
    // The handle is stored before the checks, so dropping folder on any later failure closes it.
    folder->handle_ = h;
    folder->path_ = path;
    const auto facts = win32::FactsOf(h);
    if (!facts || (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *err = facts ? ENOTDIR : win32::LastErrorCode();
        return nullptr;
    }
    folder->key_ = {facts->volume, facts->index};
    return folder;
}

FolderRef HeldFolder::beneath(const FolderRef& from, std::string_view relative, int* err) {
    FolderRef current = from;
    std::size_t start = 0;
    // Empty components from repeated or trailing separators are skipped: "a//b/" walks a, then b.
    // An empty relative returns from itself.
    while (start < relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && !IsPathSeparator(relative[end])) {
            ++end;
        }
        const std::string_view name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty()) {
            continue;
        }
        // Only plain names are walked, so no step can climb out of from.
        if (name == "." || name == "..") {
            *err = EINVAL;
            return nullptr;
        }
        const std::string path = current->pathOf(name);
        std::shared_ptr<HeldFolder> next(new HeldFolder);
        const HANDLE h = OpenFolderHandle(path, AtReparsePoint::Refuse);
        if (h == INVALID_HANDLE_VALUE) {
            *err = win32::LastErrorCode();
            return nullptr;
        }
        next->handle_ = h;
        next->path_ = path;
        // Each step keeps its parent, so every folder on the way stays open and undeletable while
        // the result lives.
        next->parent_ = current;
        const auto facts = win32::FactsOf(h);
        if (!facts) {
            *err = win32::LastErrorCode();
            return nullptr;
        }
        // This is checked before the folder test, so a link is reported as ELOOP whatever it
        // points to.
        if ((facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            *err = ELOOP;
            return nullptr;
        }
        if ((facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            *err = ENOTDIR;
            return nullptr;
        }
        next->key_ = {facts->volume, facts->index};
        current = next;
    }
    return current;
}

FolderRef HeldFolder::made(const FolderRef& from, std::string_view name, const std::string& model,
                           int* err) {
    // An ENOTDIR is left for beneath, which opens the name without following links and so tells a
    // link (ELOOP) from a plain file (ENOTDIR).
    if (int made = 0; !MakeFolder(from->pathOf(name), model, &made) && made != ENOTDIR) {
        *err = made;
        return nullptr;
    }
    return beneath(from, name, err);
}

std::optional<FileIdentity> IdentityAt(const FileInFolder& file) {
    return FileIdentity::ofName(file.path());
}

bool StillTheFileRead(const FileInFolder& file, const FileIdentity& read) {
    // An identity that can no longer be read counts as a different file.
    const auto now = IdentityAt(file);
    return now && *now == read;
}

FileAttributes AttributesAt(const FileInFolder& file) {
    return ReadAttributes(file.path());
}

bool NameTaken(const FileInFolder& file) {
    return NameTaken(file.path());
}

bool RemoveFile(const FileInFolder& file, int* err) {
    return RemoveFile(file.path(), err);
}

bool FlushFileSystemOf(const HeldFolder& folder, int* err) {
    return FlushFileSystemOf(folder.path(), err);
}

}  // namespace tarvok
