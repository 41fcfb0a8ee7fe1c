#include "os/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvok {

int OpenForReading(const std::string& path, int* err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
    }
    return fd;
}

void CloseFile(int fd) {
    ::close(fd);
}

std::optional<bool> IsFolder(const std::string& path, int* err) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *err = errno;
        return std::nullopt;
    }
    return S_ISDIR(st.st_mode);
}

std::int64_t ReadAt(int fd, std::uint8_t* buf, std::size_t n, std::uint64_t offset, int* err) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            *err = errno;
            return -1;
        }
        if (r == 0) {
            break;
        }
        done += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(done);
}

namespace {

// The most one write call is given. Linux makes the page cache's new folios as large as the
// write that fills them, and on a virtual machine that hands free memory back to its host the
// large ones (1 MiB for a chunk) cost three to five times as much to fill as 256 KiB ones
// (bench/PROFILE.md); more calls cost next to nothing beside that.
constexpr std::size_t kMostInOneWrite = std::size_t{256} << 10;

// How much of what is left goes in the next call: a short tail (a chunk's tag) rides with the piece
// before it rather than costing a call of its own.
std::size_t NextPiece(std::size_t left) {
    return left < kMostInOneWrite + kMostInOneWrite / 4 ? left : kMostInOneWrite;
}

// Writes all n bytes through writeOnce(bytes, count, done), which writes some of them like
// write(2) does; partial writes and interruptions are resumed.
template <class WriteOnce>
bool WriteFully(const std::uint8_t* data, std::size_t n, int* err, WriteOnce writeOnce) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = writeOnce(data + done, NextPiece(n - done), done);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            *err = errno;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n, int* err) {
    return WriteFully(data, n, err, [fd](const std::uint8_t* p, std::size_t k, std::size_t) {
        return ::write(fd, p, k);
    });
}

bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t n, std::uint64_t offset, int* err) {
    return WriteFully(data, n, err,
                      [fd, offset](const std::uint8_t* p, std::size_t k, std::size_t done) {
                          return ::pwrite(fd, p, k, static_cast<off_t>(offset + done));
                      });
}

bool SetModifiedTime(int fd, std::int64_t ns, int* err) {
    constexpr std::int64_t kNsPerSecond = 1000000000;
    // Rounded towards the past, so that times before 1970 keep a nanosecond part in 0..999999999.
    std::int64_t seconds = ns / kNsPerSecond;
    std::int64_t rest = ns % kNsPerSecond;
    if (rest < 0) {
        rest += kNsPerSecond;
        --seconds;
    }
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(rest);
    if (futimens(fd, times) != 0) {
        *err = errno;
        return false;
    }
    return true;
}

void AdviseSequential(int fd) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool FlushFileSystemOf(const std::string& folder, int* err) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    const bool flushed = ::syncfs(fd) == 0;
    if (!flushed) {
        *err = errno;
    }
    ::close(fd);
    return flushed;
}

int DuplicateDescriptor(int fd, int* err) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        *err = errno;
    }
    return own;
}

std::FILE* DuplicateAsStream(int fd, int* err) {
    const int own = DuplicateDescriptor(fd, err);
    std::FILE* file = own >= 0 ? ::fdopen(own, "rb") : nullptr;
    if (file == nullptr) {
        if (own >= 0) {
            *err = errno;
            ::close(own);
        }
    }
    return file;
}

}  // namespace tarvok
