#include "os/win32/Win32.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "os/FileIdentity.h"

namespace tarvok::win32 {

namespace {

// Below this many characters a full path works without the "\\?\" prefix, for folders too
// (CreateDirectoryW leaves room for an 8.3 name under MAX_PATH).
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

// FILETIME ticks between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kTicksTo1970 = 116444736000000000;
constexpr std::int64_t kNsPerTick = 100;

std::int64_t TicksOf(const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                     t.dwLowDateTime);
}

struct ErrnoOf {
    DWORD system;
    int errnoValue;
};

// The system's errors that have an errno of the same meaning. A sharing violation has none
// that says it plainly, so it keeps its own code and text.
constexpr ErrnoOf kErrnoOf[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_NEGATIVE_SEEK, EINVAL},
    {ERROR_CRC, EIO},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_NOT_SUPPORTED, ENOTSUP},
};

}  // namespace

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), n,
                          nullptr, nullptr);
    return utf8;
}

std::wstring ApiPath(std::string_view utf8Path) {
    std::wstring wide = Widen(utf8Path);
    if (wide.empty() || wide.starts_with(LR"(\\?\)")) {
        return wide;
    }
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return wide;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return wide;
    }
    full.resize(length);
    // Short paths stay as given, so that they mean what they mean to every other program.
    if (full.size() < kPlainPathLimit || full.starts_with(LR"(\\.\)")) {
        return wide;
    }
    if (full.starts_with(LR"(\\)")) {
        return LR"(\\?\UNC\)" + full.substr(2);
    }
    return LR"(\\?\)" + full;
}

int ErrorCode(DWORD systemError) {
    for (const ErrnoOf& e : kErrnoOf) {
        if (e.system == systemError) {
            return e.errnoValue;
        }
    }
    return kSystemErrorBase + static_cast<int>(systemError & 0xFFFF);
}

int LastErrorCode() {
    return ErrorCode(::GetLastError());
}

int SetErrnoFromLastError() {
    const int code = LastErrorCode();
    errno = code < kSystemErrorBase - 2 ? code : EIO;
    return code;
}

int DescriptorOf(HANDLE handle, int* err) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        *err = EMFILE;
    }
    return fd;
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

std::optional<FileFacts> FactsOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    FileFacts facts;
    facts.attributes = info.dwFileAttributes;
    facts.volume = info.dwVolumeSerialNumber;
    facts.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.modifiedNs = UnixNsOfTicks(TicksOf(info.ftLastWriteTime));
    facts.links = info.nNumberOfLinks;
    // The change time moves on every write and attribute change and cannot be set back; where
    // the file system keeps none, the modification time stands in for it.
    FILE_BASIC_INFO basic{};
    facts.changedNs = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
                              basic.ChangeTime.QuadPart != 0
                          ? UnixNsOfTicks(basic.ChangeTime.QuadPart)
                          : facts.modifiedNs;
    return facts;
}

std::optional<FileFacts> FactsOf(const std::string& path, bool ofLink, int* err) {
    // Reading attributes takes no share access: a file open elsewhere without sharing is found.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (ofLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE h = ::CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *err = LastErrorCode();
        return std::nullopt;
    }
    auto facts = FactsOf(h);
    if (!facts) {
        *err = LastErrorCode();
    }
    ::CloseHandle(h);
    return facts;
}

std::int64_t UnixNsOfTicks(std::int64_t ticks) {
    const std::int64_t sinceUnix = ticks - kTicksTo1970;
    constexpr std::int64_t kTicksPerSecond = 1000000000 / kNsPerTick;
    // Floored, so that the nanosecond part stays in 0..999999999 before 1970 too.
    std::int64_t seconds = sinceUnix / kTicksPerSecond;
    std::int64_t rest = sinceUnix % kTicksPerSecond;
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    return ClampedNanoseconds(seconds, rest * kNsPerTick);
}

std::int64_t TicksOfUnixNs(std::int64_t ns) {
    // Rounded towards the past, as the file system keeps whole ticks.
    std::int64_t ticks = ns / kNsPerTick;
    if (ns % kNsPerTick < 0) {
        --ticks;
    }
    return ticks + kTicksTo1970;
}

}  // namespace tarvok::win32
