#include "os/SourceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tarvok {

SourceFile::~SourceFile() {
    close();
}

SourceFile::OpenResult SourceFile::open(const std::string& path, int* err) {
    close();
    // O_NONBLOCK keeps a FIFO from blocking the open; regular files ignore it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        *err = errno;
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

void SourceFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace tarvok
