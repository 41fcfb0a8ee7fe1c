/*
 * Wraps a read-only descriptor for a source that must be a regular file. Both open overloads first
 * close any previous descriptor, then pass through opened, which records the file's identity and
 * closes the descriptor again unless the file is regular. throughLink_ marks that the name was a
 * symbolic link that was followed because the caller allowed it. read retries on EINTR, and
 * release hands the descriptor to the caller so that close no longer touches it.
 */
#include "os/SourceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarvok {

namespace {

// O_NONBLOCK keeps a FIFO from blocking the open; regular files ignore it.
constexpr int kSourceFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

}  // namespace

SourceFile::~SourceFile() {
    close();
}

SourceFile::OpenResult SourceFile::open(const std::string& path, int* err) {
    close();
    fd_ = ::open(path.c_str(), kSourceFlags);
    return opened(err);
}

SourceFile::OpenResult SourceFile::open(const FileInFolder& file, AtLink atLink, int* err) {
    close();
    const int folder = file.folder->descriptor();
    fd_ = ::openat(folder, file.name.c_str(), kSourceFlags | O_NOFOLLOW);
    // O_NOFOLLOW makes the open fail with ELOOP when the name is a symbolic link; any other
    // failure goes straight to opened.
    if (fd_ < 0 && errno == ELOOP) {
        if (atLink == AtLink::Refuse) {
            return OpenResult::IsLink;
        }
        throughLink_ = true;
        fd_ = ::openat(folder, file.name.c_str(), kSourceFlags);
    }
    return opened(err);
}

SourceFile::OpenResult SourceFile::opened(int* err) {
    if (fd_ < 0) {
        *err = errno;
        return OpenResult::CannotOpen;
    }
    const auto identity = FileIdentity::of(fd_);
    if (identity) {
        identity_ = *identity;
    }
    if (!identity || !identity->regular()) {
        close();
        return OpenResult::NotRegular;
    }
    return OpenResult::Opened;
}

std::int64_t SourceFile::read(std::uint8_t* buf, std::size_t n, int* err) {
    for (;;) {
        const ssize_t r = ::read(fd_, buf, n);
        if (r >= 0) {
            return r;
        }
        if (errno != EINTR) {
            *err = errno;
            return -1;
        }
    }
}

int SourceFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void SourceFile::close() {
    throughLink_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace tarvok
