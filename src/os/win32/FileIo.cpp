#include "os/FileIo.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "os/win32/Win32.h"

namespace tarvok {

namespace {

// ReadFile and WriteFile take 32-bit counts; larger requests go in pieces.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// Reading or writing at an offset moves the file pointer on Windows, which pread and pwrite do
// not: it is put back, so that sequential use of the same descriptor goes on where it was.
class KeepFilePointer {
public:
    explicit KeepFilePointer(HANDLE h) : h_(h) {
        kept_ = ::SetFilePointerEx(h_, LARGE_INTEGER{}, &where_, FILE_CURRENT) != 0;
    }
    ~KeepFilePointer() {
        if (kept_) {
            ::SetFilePointerEx(h_, where_, nullptr, FILE_BEGIN);
        }
    }
    KeepFilePointer(const KeepFilePointer&) = delete;
    KeepFilePointer& operator=(const KeepFilePointer&) = delete;

private:
    HANDLE h_;
    LARGE_INTEGER where_{};
    bool kept_ = false;
};

bool WritePieces(HANDLE h, const std::uint8_t* data, std::size_t n,
                 std::optional<std::uint64_t> offset, int* err) {
    std::size_t done = 0;
    while (done < n) {
        const DWORD piece = static_cast<DWORD>(std::min(n - done, kMaxPiece));
        DWORD written = 0;
        OVERLAPPED at = At(offset.value_or(0) + done);
        if (!::WriteFile(h, data + done, piece, &written, offset ? &at : nullptr)) {
            *err = win32::LastErrorCode();
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

int OpenForReading(const std::string& path, int* err) {
    // Shared as a file is on Linux: a rewrite meanwhile shows in the file's identity.
    const HANDLE h = ::CreateFileW(win32::ApiPath(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *err = win32::LastErrorCode();
        // A folder cannot be opened as a file; say so as Linux would.
        if (*err == EACCES && IsFolder(path, err).value_or(false)) {
            *err = EISDIR;
        }
        return -1;
    }
    return win32::DescriptorOf(h, err);
}

void CloseFile(int fd) {
    ::_close(fd);
}

std::optional<bool> IsFolder(const std::string& path, int* err) {
    const DWORD bits = ::GetFileAttributesW(win32::ApiPath(path).c_str());
    if (bits == INVALID_FILE_ATTRIBUTES) {
        *err = win32::LastErrorCode();
        return std::nullopt;
    }
    return (bits & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::int64_t ReadAt(int fd, std::uint8_t* buf, std::size_t n, std::uint64_t offset, int* err) {
    const HANDLE h = win32::HandleOf(fd);
    KeepFilePointer keep(h);
    std::size_t done = 0;
    while (done < n) {
        const DWORD piece = static_cast<DWORD>(std::min(n - done, kMaxPiece));
        DWORD got = 0;
        OVERLAPPED at = At(offset + done);
        if (!::ReadFile(h, buf + done, piece, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            *err = win32::LastErrorCode();
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n, int* err) {
    return WritePieces(win32::HandleOf(fd), data, n, std::nullopt, err);
}

bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t n, std::uint64_t offset, int* err) {
    const HANDLE h = win32::HandleOf(fd);
    KeepFilePointer keep(h);
    return WritePieces(h, data, n, offset, err);
}

bool SetModifiedTime(int fd, std::int64_t ns, int* err) {
    const std::int64_t ticks = win32::TicksOfUnixNs(ns);
    if (ticks < 0) {
        *err = EINVAL;  // before 1601: Windows keeps no such time
        return false;
    }
    FILETIME written{};
    written.dwLowDateTime = static_cast<DWORD>(ticks);
    written.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    if (!::SetFileTime(win32::HandleOf(fd), nullptr, nullptr, &written)) {
        *err = win32::LastErrorCode();
        return false;
    }
    return true;
}

bool FlushFileSystemOf(const std::string& folder, int* err) {
    // Flushing a whole volume takes administrator rights on Windows, so every output is flushed
    // through its own handle (FlushFileBuffers) before it is renamed into place, and the rename
    // is written through: what a group flush would make durable already is. What is left is to
    // tell a folder that has gone.
    return folder.empty() || IsFolder(folder, err).value_or(false);
}

void AdviseSequential(int /*fd*/) {
    // Windows takes this hint only when a file is opened; its read-ahead finds the pattern.
}

int DuplicateDescriptor(int fd, int* err) {
    HANDLE own = nullptr;
    // Not inheritable: the Windows form of close-on-exec.
    if (!::DuplicateHandle(::GetCurrentProcess(), win32::HandleOf(fd), ::GetCurrentProcess(), &own,
                           0, FALSE, DUPLICATE_SAME_ACCESS)) {
        *err = win32::LastErrorCode();
        return -1;
    }
    return win32::DescriptorOf(own, err);
}

std::FILE* DuplicateAsStream(int fd, int* err) {
    const int own = DuplicateDescriptor(fd, err);
    std::FILE* file = own >= 0 ? ::_fdopen(own, "rb") : nullptr;
    if (file == nullptr && own >= 0) {
        *err = errno;
        ::_close(own);
    }
    return file;
}

}  // namespace tarvok
