#include "os/FolderListing.h"

#include "os/win32/Win32.h"

namespace tarvok {

namespace {

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Links are symbolic links and junctions; a folder that is any other reparse point (a mount, a
// cloud placeholder) is not entered either, while a file that is one is read as a file.
WalkEntryKind KindOf(DWORD attributes, DWORD reparseTag) {
    const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (reparse && (folder || reparseTag == IO_REPARSE_TAG_SYMLINK ||
                    reparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
        return WalkEntryKind::Link;
    }
    if (folder) {
        return WalkEntryKind::Folder;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return WalkEntryKind::Special;
    }
    return WalkEntryKind::File;
}

// Opened without following a reparse point, and shared for reading and writing but not for
// deletion, so that the folder can be neither renamed nor replaced while it is walked.
OpenedFolder OpenFolder(const std::string& path) {
    OpenedFolder opened;
    const HANDLE h =
        ::CreateFileW(win32::ApiPath(path).c_str(), FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        opened.missing = IsMissing(error);
        opened.error = win32::ErrorCode(error);
        return opened;
    }
    FolderHandle folder(reinterpret_cast<std::intptr_t>(h));
    const auto facts = win32::FactsOf(h);
    if (!facts) {
        opened.error = win32::LastErrorCode();
        return opened;
    }
    // A link found through its handle: its tag is not at hand, and a link it is either way.
    const bool reparse = (facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    opened.found = reparse ? WalkEntryKind::Link : KindOf(facts->attributes, 0);
    if (opened.found == WalkEntryKind::Folder) {
        opened.folder = std::move(folder);
        opened.key = {facts->volume, facts->index};
    }
    return opened;
}

ListedEntry Classify(const WIN32_FIND_DATAW& data) {
    ListedEntry entry{win32::Narrow(data.cFileName), WalkEntryKind::Hidden, 0};
    if (!win32::IsHiddenOrSystem(data.dwFileAttributes)) {
        entry.kind = KindOf(data.dwFileAttributes, data.dwReserved0);
    }
    return entry;
}

bool IsDotOrDotDot(const wchar_t* name) {
    return std::wstring_view(name) == L"." || std::wstring_view(name) == L"..";
}

std::string Pattern(const std::string& path) {
    const bool endsWithSeparator = !path.empty() && (path.back() == '\\' || path.back() == '/');
    return path + (endsWithSeparator ? "*" : "\\*");
}

}  // namespace

FolderHandle::~FolderHandle() {
    if (isOpen()) {
        ::CloseHandle(reinterpret_cast<HANDLE>(native_));
    }
}

OpenedFolder OpenRootFolder(const std::string& path) {
    return OpenFolder(path);
}

OpenedFolder OpenSubfolder(const FolderHandle& /*parent*/, const std::string& path,
                           const std::string& /*name*/) {
    // The parent is held open without delete sharing, so path still leads through it.
    return OpenFolder(path);
}

bool ListFolder(const FolderHandle& /*folder*/, const std::string& path,
                std::vector<ListedEntry>* entries, int* err) {
    WIN32_FIND_DATAW data{};
    const HANDLE find =
        ::FindFirstFileExW(win32::ApiPath(Pattern(path)).c_str(), FindExInfoBasic, &data,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return true;  // a drive's root with nothing on it
        }
        *err = win32::ErrorCode(error);
        return false;
    }
    bool ok = true;
    do {
        if (!IsDotOrDotDot(data.cFileName)) {
            entries->push_back(Classify(data));
        }
    } while (::FindNextFileW(find, &data));
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        ok = false;
        *err = win32::ErrorCode(error);
    }
    ::FindClose(find);
    return ok;
}

}  // namespace tarvok
