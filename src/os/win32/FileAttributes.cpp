#include "os/FileAttributes.h"

#include <cerrno>

#include "os/Paths.h"
#include "os/win32/Win32.h"

namespace tarvok {

namespace {

FileAttributes FromBits(DWORD bits) {
    FileAttributes a;
    a.exists = true;
    a.directory = (bits & FILE_ATTRIBUTE_DIRECTORY) != 0;
    a.regular = !a.directory && (bits & FILE_ATTRIBUTE_DEVICE) == 0;
    a.hidden = (bits & FILE_ATTRIBUTE_HIDDEN) != 0;
    a.readOnly = (bits & FILE_ATTRIBUTE_READONLY) != 0;
    a.system = (bits & FILE_ATTRIBUTE_SYSTEM) != 0;
    a.archive = (bits & FILE_ATTRIBUTE_ARCHIVE) != 0;
    return a;
}

// "CON", "aux.txt" or "a:b" name a device or a stream, never a file in the folder: no file of
// such a name stands there, and none can be made.
bool CannotBeAFile(const std::string& path) {
    const std::string name = FileNameOf(path);
    const bool folderItself = name.empty() || name == "." || name == "..";
    return !folderItself && !WindowsCanHoldName(name);
}

}  // namespace

const char* HiddenFileWords() {
    return "a hidden file";
}

FileAttributes ReadAttributes(const std::string& path) {
    if (path.empty() || CannotBeAFile(path)) {
        FileAttributes none;
        none.error = ENOENT;
        return none;
    }
    int err = 0;
    if (const auto facts = win32::FactsOf(path, false, &err)) {
        FileAttributes a = FromBits(facts->attributes);
        a.size = a.regular ? facts->size : 0;
        a.device = facts->volume;
        a.inode = facts->index;
        return a;
    }
    // A file that cannot be opened even for its attributes (a system's paging file) is still
    // found by the directory, without an identity; a link whose target is gone is not found.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win32::ApiPath(path).c_str(), GetFileExInfoStandard, &data)) {
        FileAttributes none;
        none.error = win32::LastErrorCode();
        return none;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FileAttributes none;
        none.error = ENOENT;  // a link whose target is gone
        return none;
    }
    FileAttributes a = FromBits(data.dwFileAttributes);
    a.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return a;
}

std::string AsSpelledOnDisk(const std::string& path) {
    // A name Windows cannot hold ("a*b", "a?b") would be taken as a pattern by the search.
    if (CannotBeAFile(path) || FileNameOf(path).empty()) {
        return path;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(win32::ApiPath(path).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return path;
    }
    ::FindClose(search);
    return FolderOf(path) + win32::Narrow(found.cFileName);
}

bool NameTaken(const std::string& path) {
    if (CannotBeAFile(path)) {
        return false;
    }
    // Does not follow links: a link whose target is gone still takes the name.
    if (::GetFileAttributesW(win32::ApiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME && error != ERROR_BAD_NETPATH &&
           error != ERROR_INVALID_DRIVE;
}

std::optional<std::uint64_t> FreeBytesIn(const std::string& folder) {
    ULARGE_INTEGER available{};
    const std::wstring wide = win32::ApiPath(folder);
    if (!::GetDiskFreeSpaceExW(folder.empty() ? nullptr : wide.c_str(), &available, nullptr,
                               nullptr)) {
        return std::nullopt;
    }
    return available.QuadPart;
}

bool RemoveFile(const std::string& path, int* err) {
    if (!::DeleteFileW(win32::ApiPath(path).c_str())) {
        *err = win32::LastErrorCode();
        return false;
    }
    return true;
}

}  // namespace tarvok
