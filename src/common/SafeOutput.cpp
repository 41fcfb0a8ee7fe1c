/*
 * Writes an output under a temporary name in the target's own folder and gives it the final name
 * only in Commit, so that name appears only once the file is complete. Create opens the temporary
 * file and Write appends to it. Commit optionally syncs, closes and renames, either replacing the
 * target or not. Discard, also run by the destructor, removes a temporary file that was never
 * committed. With Durable::Yes, the file's data and then its folder are flushed, so the new name
 * is on disk as well as the bytes.
 */
#include "common/SafeOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "common/Module1.h"

namespace tarvok {

namespace {

// FolderOf gives "" for a bare name, and open needs "." to mean the current folder.
std::string FolderForOpen(const std::string& path) {
    const std::string folder = FolderOf(path);
    return folder.empty() ? std::string(".") : folder;
}

bool SyncFolder(const std::string& path, int* err) {
    const int dfd = ::open(FolderForOpen(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) {
        *err = errno;
        return false;
    }
    const bool ok = ::fsync(dfd) == 0;
    if (!ok) {
        *err = errno;
    }
    ::close(dfd);
    return ok;
}

bool SyncFile(const std::string& path, int* err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) {
        *err = errno;
    }
    ::close(fd);
    return ok;
}

// The mode a plain creat() would give. umask can only be read by setting it, so it is read once
// per process rather than twice for every output.
mode_t DefaultFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a umask of 022, this gives 0644.
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// Renames without replacing an existing target. Where the file system lacks RENAME_NOREPLACE,
// a hard link gives the same guarantee.
int RenameNoReplace(const std::string& from, const std::string& to) {
    // If the target exists, this fails with EEXIST, which Commit reports as Exists. Only EINVAL or
    // ENOSYS, meaning the flag is unsupported, lead to the fallback.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // link also refuses an existing target, with EEXIST. Once the link is made, the temporary name
    // is dropped.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

SafeOutput::~SafeOutput() {
    Discard();
}

bool SafeOutput::Create(const std::string& finalPath, int* err) {
    Discard();
    finalPath_ = finalPath;
    // FolderOf keeps the trailing separator, so "out/x.bin" gives "out/.tarvok-XXXXXX". Staying in
    // the same folder keeps the later rename on one file system. mkostemp replaces the six X's.
    std::string pattern = FolderOf(finalPath) + ".tarvok-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        *err = errno;
        return false;
    }
    tempPath_ = pattern;
    pending_ = true;
    ::fchmod(fd_, DefaultFileMode());
    return true;
}

bool SafeOutput::Write(const std::uint8_t* data, std::size_t n, int* err) {
    return WriteAll(fd_, data, n, err);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n, int* err) {
    // Short writes are resumed from where they stopped, and a write interrupted by a signal is
    // retried.
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            *err = errno;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

void SafeOutput::ReleaseFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

SafeOutput::CommitResult SafeOutput::Commit(Replace replace, Durable durable, int* err) {
    if (fd_ >= 0) {
        const bool synced = durable == Durable::No || ::fsync(fd_) == 0;
        if (!synced) {
            *err = errno;
        }
        // close() reports delayed write errors (NFS, full disks); they mean the data is not there.
        const bool closed = ::close(fd_) == 0;
        if (synced && !closed) {
            *err = errno;
        }
        fd_ = -1;
        if (!synced || !closed) {
            Discard();
            return CommitResult::Failed;
        }
    } else if (durable == Durable::Yes && !SyncFile(tempPath_, err)) {
        Discard();
        return CommitResult::Failed;
    }
    int rc = 0;
    if (replace == Replace::Yes) {
        rc = ::rename(tempPath_.c_str(), finalPath_.c_str()) == 0 ? 0 : errno;
    } else {
        rc = RenameNoReplace(tempPath_, finalPath_);
    }
    // On failure, the temporary file is removed, and an existing target is reported as Exists
    // rather than Failed.
    if (rc != 0) {
        *err = rc;
        Discard();
        return rc == EEXIST ? CommitResult::Exists : CommitResult::Failed;
    }
    // After the rename the temporary name is gone. Clearing pending_ stops Discard from unlinking
    // it, and a failed folder sync reports Failed with the file already in place.
    pending_ = false;
    if (durable == Durable::Yes && !SyncFolder(finalPath_, err)) {
        return CommitResult::Failed;
    }
    return CommitResult::Done;
}

void SafeOutput::Discard() {
    ReleaseFile();
    if (pending_) {
        ::unlink(tempPath_.c_str());
        pending_ = false;
    }
}

// The file is synced first, then its folder.
bool SyncToDisk(const std::string& path, int* err) {
    return SyncFile(path, err) && SyncFolder(path, err);
}

}  // namespace tarvok
