#include "os/SafeOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "os/Paths.h"

namespace tarvok {

namespace {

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

// cp's rule for a copy's mode: the source's permission bits, limited by the umask.
constexpr std::uint32_t kPermissionBits = 0777;
// What creat() asks for when there is no source.
constexpr std::uint32_t kCreatPermissions = 0666;

// umask can only be read by setting it, so it is read once per process rather than twice for
// every output.
mode_t ProcessUmask() {
    static const mode_t kMask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return kMask;
}

// Renames without replacing an existing target. Where the file system lacks RENAME_NOREPLACE,
// a hard link gives the same guarantee.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // Without AT_SYMLINK_FOLLOW: like rename, it never follows the last component.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

SafeOutput::~SafeOutput() {
    discard();
}

bool SafeOutput::create(const std::string& finalPath, std::uint32_t sourcePermissions, int* err) {
    discard();
    finalPath_ = finalPath;
    std::string pattern = FolderOf(finalPath) + ".tarvok-XXXXXX";
    // 0600 and O_EXCL: nobody else reads it while it is written, and a name that already
    // stands (a symbolic link included) is never opened.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        *err = errno;
        return false;
    }
    tempPath_ = pattern;
    pending_ = true;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        *err = errno;
        discard();
        return false;
    }
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    finalMode_ = sourcePermissions & kPermissionBits & ~static_cast<std::uint32_t>(ProcessUmask());
    return true;
}

bool SafeOutput::createReplacement(const std::string& finalPath, std::uint32_t replacedPermissions,
                                   int* err) {
    if (!create(finalPath, replacedPermissions, err)) {
        return false;
    }
    finalMode_ = replacedPermissions & kPermissionBits;
    return true;
}

bool SafeOutput::create(const std::string& finalPath, int* err) {
    return create(finalPath, kCreatPermissions, err);
}

bool SafeOutput::write(const std::uint8_t* data, std::size_t n, int* err) {
    return WriteAll(fd_, data, n, err);
}

void SafeOutput::closeFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool SafeOutput::nameLeadsToFile(const std::string& path) const {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == device_ &&
           static_cast<std::uint64_t>(st.st_ino) == inode_;
}

SafeOutput::CommitResult SafeOutput::commit(Replace replace, Durable durable, int* err) {
    // Mode and flush go through the descriptor, which nobody can swap for another file.
    bool ok = ::fchmod(fd_, static_cast<mode_t>(finalMode_)) == 0 &&
              (durable == Durable::No || ::fsync(fd_) == 0);
    if (!ok) {
        *err = errno;
    }
    // close() reports delayed write errors (NFS, full disks); they mean the data is not there.
    const bool closed = fd_ >= 0 && ::close(fd_) == 0;
    if (ok && !closed) {
        *err = errno;
    }
    fd_ = -1;
    if (!ok || !closed) {
        discard();
        return CommitResult::Failed;
    }
    // Whatever took the temporary name (in a folder others may write to) is not the output.
    if (!nameLeadsToFile(tempPath_)) {
        *err = ESTALE;
        discard();
        return CommitResult::Failed;
    }
    int rc = 0;
    if (replace == Replace::Yes) {
        rc = ::rename(tempPath_.c_str(), finalPath_.c_str()) == 0 ? 0 : errno;
    } else {
        rc = RenameNoReplace(tempPath_, finalPath_);
    }
    if (rc != 0) {
        *err = rc;
        discard();
        return rc == EEXIST ? CommitResult::Exists : CommitResult::Failed;
    }
    pending_ = false;
    // The name swapped between the check and the rename: not done, so no source is deleted.
    if (!nameLeadsToFile(finalPath_)) {
        *err = ESTALE;
        return CommitResult::Failed;
    }
    if (durable == Durable::Yes && !SyncFolder(finalPath_, err)) {
        return CommitResult::Failed;
    }
    return CommitResult::Done;
}

void SafeOutput::discard() {
    closeFile();
    if (pending_) {
        // unlink never follows a link: at worst it removes what was put in the output's place.
        ::unlink(tempPath_.c_str());
        pending_ = false;
    }
}

}  // namespace tarvok
