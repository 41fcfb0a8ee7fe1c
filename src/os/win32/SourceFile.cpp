#include "os/SourceFile.h"

#include <io.h>

#include <algorithm>

#include "os/win32/Win32.h"

namespace tarvok {

namespace {

constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

bool IsFolderPath(const std::string& path) {
    const DWORD bits = ::GetFileAttributesW(win32::ApiPath(path).c_str());
    return bits != INVALID_FILE_ATTRIBUTES && (bits & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Others may go on reading, writing, renaming or deleting it, as on Linux: the identity check
// before the source is deleted tells. Only a program that shares the file with no reader makes
// this a sharing violation: this file cannot be read now, the others go on.
HANDLE OpenSourceHandle(const std::string& path, DWORD flags) {
    return ::CreateFileW(win32::ApiPath(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | flags, nullptr);
}

}  // namespace

SourceFile::~SourceFile() {
    close();
}

SourceFile::OpenResult SourceFile::open(const FileInFolder& file, AtLink atLink, int* err) {
    close();
    const std::string path = file.path();
    // The folders on its way are held (see HeldFolder): only the name itself may have become a
    // link since the file was found. Nearly every file is no reparse point at all, and is read
    // through the handle that found so.
    const HANDLE h = OpenSourceHandle(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (h != INVALID_HANDLE_VALUE) {
        const auto facts = win32::FactsOf(h);
        if (facts && (facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            return adopt(h, err);
        }
        ::CloseHandle(h);
    }
    // A reparse point that leads elsewhere (a link) is another file than the one it leads to;
    // one that leads nowhere else (a deduplicated file, say) is the file itself.
    const auto atName = FileIdentity::ofName(path);
    const auto through = FileIdentity::of(path);
    if (atName && (!through || !(through->key() == atName->key()))) {
        if (atLink == AtLink::Refuse) {
            return OpenResult::IsLink;
        }
        throughLink_ = true;
    }
    const bool followed = throughLink_;
    const OpenResult opened = open(path, err);
    throughLink_ = followed && opened == OpenResult::Opened;
    return opened;
}

SourceFile::OpenResult SourceFile::open(const std::string& path, int* err) {
    close();
    const HANDLE h = OpenSourceHandle(path, 0);
    if (h == INVALID_HANDLE_VALUE) {
        *err = win32::LastErrorCode();
        // A folder cannot be opened as a file at all; Linux opens it and finds it no file.
        return *err == EACCES && IsFolderPath(path) ? OpenResult::NotRegular
                                                    : OpenResult::CannotOpen;
    }
    return adopt(h, err);
}

SourceFile::OpenResult SourceFile::adopt(void* handle, int* err) {
    fd_ = win32::DescriptorOf(static_cast<HANDLE>(handle), err);
    if (fd_ < 0) {
        return OpenResult::CannotOpen;
    }
    const auto identity = FileIdentity::of(fd_);
    if (!identity || !identity->regular()) {
        close();
        return OpenResult::NotRegular;
    }
    identity_ = *identity;
    return OpenResult::Opened;
}

std::int64_t SourceFile::read(std::uint8_t* buf, std::size_t n, int* err) {
    DWORD got = 0;
    if (!::ReadFile(win32::HandleOf(fd_), buf, static_cast<DWORD>(std::min(n, kMaxPiece)), &got,
                    nullptr)) {
        *err = win32::LastErrorCode();
        return -1;
    }
    return got;
}

int SourceFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void SourceFile::close() {
    throughLink_ = false;
    if (fd_ >= 0) {
        ::_close(fd_);
        fd_ = -1;
    }
}

}  // namespace tarvok
