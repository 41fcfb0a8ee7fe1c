#include "os/SafeOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <string>

#include "os/Paths.h"
#include "os/posix/NamelessFiles.h"

namespace tarvok {

namespace {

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

constexpr int kNameAttempts = 100;

FileKey KeyOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}
// A temporary under a name is its owner's alone until it is complete.
constexpr mode_t kPrivateMode = 0600;

std::atomic<bool> gNamelessOutputs{true};

// A file that has no name yet: nobody can open it through the folder, it is never seen half
// written, and it vanishes by itself if the process dies (the kernel frees a file nothing
// names). As no one else can reach it, it is created with its final mode; the umask limits
// that mode as it limits the final one, so no fchmod is left to do unless a default ACL of the
// folder changed it. -1 where the file system has no such files (EOPNOTSUPP) or the folder
// refuses it; the caller then makes a hidden named temporary, which reports the folder's own
// error.
int OpenNameless(const FolderRef& folder, std::uint32_t finalMode) {
    if (!gNamelessOutputs.load(std::memory_order_relaxed)) {
        return -1;
    }
    const int ready = TakeNamelessFile(folder, static_cast<mode_t>(finalMode));
    if (ready >= 0) {
        return ready;
    }
    return ::openat(folder->descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC,
                    static_cast<mode_t>(finalMode));
}

// Gives a nameless file its first name in the folder open at dir. Like link(), it never
// replaces a file (EEXIST).
int LinkNameless(int fd, int dir, const std::string& to) {
    if (::linkat(fd, "", dir, to.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    if (errno != ENOENT && errno != EPERM) {
        return errno;
    }
    // Before Linux 6.10 only a privileged process may link by descriptor; the descriptor's
    // entry in /proc names the same file for anyone.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dir, to.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Puts a nameless file in the place of an existing one, atomically: it is linked under a
// hidden name of its own first, then renamed over the final name.
int LinkNamelessOver(int fd, int dir, const std::string& to) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string hidden = HiddenTemporaryPath(to);
        const int rc = LinkNameless(fd, dir, hidden);
        if (rc == EEXIST) {
            continue;
        }
        if (rc != 0) {
            return rc;
        }
        if (::renameat(dir, hidden.c_str(), dir, to.c_str()) != 0) {
            const int renameError = errno;
            ::unlinkat(dir, hidden.c_str(), 0);
            return renameError;
        }
        return 0;
    }
    return EEXIST;
}

// Renames without replacing an existing target. Where the file system lacks RENAME_NOREPLACE,
// a hard link gives the same guarantee.
int RenameNoReplace(int dir, const std::string& from, const std::string& to) {
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // Without AT_SYMLINK_FOLLOW: like rename, it never follows the last component.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) != 0) {
        return errno;
    }
    ::unlinkat(dir, from.c_str(), 0);
    return 0;
}

// Puts a nameless file under the final name, over an existing file only with replace.
int LinkToFinalName(int fd, int dir, const std::string& to, SafeOutput::Replace replace) {
    const int rc = LinkNameless(fd, dir, to);
    return rc == EEXIST && replace == SafeOutput::Replace::Yes ? LinkNamelessOver(fd, dir, to) : rc;
}

// Closes the descriptor it holds, if any, however the scope ends.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd) : fd_(fd) {}
    ~OwnedDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

SafeOutput::~SafeOutput() {
    discard();
}

bool SafeOutput::create(const std::string& finalPath, std::uint32_t sourcePermissions, int* err) {
    return open(finalPath,
                sourcePermissions & kPermissionBits & ~static_cast<std::uint32_t>(ProcessUmask()),
                err);
}

bool SafeOutput::open(const std::string& finalPath, std::uint32_t finalMode, int* err) {
    discard();
    const FolderRef folder = HeldFolder::open(FolderOf(finalPath), err);
    if (!folder) {
        return false;
    }
    return open(FileInFolder{folder, FileNameOf(finalPath)}, finalMode, err);
}

bool SafeOutput::open(const FileInFolder& final, std::uint32_t finalMode, int* err) {
    discard();
    folder_ = final.folder;
    name_ = final.name;
    finalPath_ = final.path();
    finalMode_ = finalMode;
    fd_ = OpenNameless(folder_, finalMode);
    nameless_ = fd_ >= 0;
    if (!nameless_ && !createNamed(err)) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        *err = errno;
        discard();
        return false;
    }
    key_ = KeyOf(st);
    createdMode_ = static_cast<std::uint32_t>(st.st_mode) & kPermissionBits;
    return true;
}

bool SafeOutput::createNamed(int* err) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string hidden = HiddenTemporaryPath(name_);
        // 0600 and O_EXCL: nobody else reads it while it is written, and a name that already
        // stands (a symbolic link included) is never opened.
        fd_ = ::openat(folder_->descriptor(), hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                       kPrivateMode);
        if (fd_ >= 0) {
            tempPath_ = hidden;
            pending_ = true;
            return true;
        }
        if (errno != EEXIST) {
            *err = errno;
            return false;
        }
    }
    *err = EEXIST;
    return false;
}

bool SafeOutput::create(const std::string& finalPath, const std::string& /*sourcePath*/,
                        const FileIdentity& source, int* err) {
    return create(finalPath, source.permissions(), err);
}

bool SafeOutput::create(const FileInFolder& final, const FileInFolder& /*source*/,
                        const FileIdentity& read, int* err) {
    return open(final,
                read.permissions() & kPermissionBits & ~static_cast<std::uint32_t>(ProcessUmask()),
                err);
}

bool SafeOutput::createReplacement(const FileInFolder& final, const FileInFolder& /*replaced*/,
                                   const FileIdentity& read, int* err) {
    return open(final, read.permissions() & kPermissionBits, err);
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

bool SafeOutput::nameLeadsToFile(const std::string& name) const {
    struct stat st {};
    return ::fstatat(folder_->descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           KeyOf(st) == key_;
}

SafeOutput::CommitResult SafeOutput::commit(Replace replace, Durable durable, int* err,
                                            KeepIdentity keep) {
    keepIdentity_ = keep == KeepIdentity::Yes;
    committed_ = FileIdentity{};
    committed_.device = key_.device;
    committed_.inode = key_.inode;
    // Mode and flush go through the descriptor, which nobody can swap for another file.
    if ((createdMode_ != finalMode_ && ::fchmod(fd_, static_cast<mode_t>(finalMode_)) != 0) ||
        (durable == Durable::Yes && ::fsync(fd_) != 0)) {
        *err = errno;
        discard();
        return CommitResult::Failed;
    }
    const CommitResult named =
        nameless_ ? linkIntoPlace(replace, err) : renameIntoPlace(replace, err);
    if (named == CommitResult::Done && durable == Durable::Yes &&
        ::fsync(folder_->descriptor()) != 0) {
        *err = errno;
        return CommitResult::Failed;
    }
    return named;
}

bool SafeOutput::closeReportingErrors(int* err) {
    // close() reports delayed write errors (NFS, FUSE, full disks); they mean the data is not
    // there.
    const bool closed = ::close(fd_) == 0;
    if (!closed) {
        *err = errno;
    }
    fd_ = -1;
    return closed;
}

SafeOutput::CommitResult SafeOutput::linkIntoPlace(Replace replace, int* err) {
    // The errors of close() must come before the file has a name; a duplicate descriptor keeps
    // the file to link.
    const OwnedDescriptor file(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    if (file.get() < 0) {
        *err = errno;
        discard();
        return CommitResult::Failed;
    }
    if (!closeReportingErrors(err)) {
        return CommitResult::Failed;
    }
    // Linked from the descriptor itself into the folder it was made in: no name ever led to
    // anything but the file written.
    const int rc = LinkToFinalName(file.get(), folder_->descriptor(), name_, replace);
    if (rc != 0) {
        *err = rc;
        return rc == EEXIST ? CommitResult::Exists : CommitResult::Failed;
    }
    keepIdentityOf(file.get());
    return CommitResult::Done;
}

void SafeOutput::keepIdentityOf(int fd) {
    if (!keepIdentity_) {
        return;
    }
    // Unknown, it matches nothing later: the source then stays.
    if (const auto identity = FileIdentity::of(fd)) {
        committed_ = *identity;
    }
}

SafeOutput::CommitResult SafeOutput::renameIntoPlace(Replace replace, int* err) {
    // A second descriptor outlives the close, so the identity kept is the file written's
    // whatever the final name leads to by then.
    const OwnedDescriptor file(keepIdentity_ ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1);
    if (!closeReportingErrors(err)) {
        discard();
        return CommitResult::Failed;
    }
    // Whatever took the temporary name (in a folder others may write to) is not the output.
    if (!nameLeadsToFile(tempPath_)) {
        *err = ESTALE;
        discard();
        return CommitResult::Failed;
    }
    const int dir = folder_->descriptor();
    const int rc = replace == Replace::Yes
                       ? (::renameat(dir, tempPath_.c_str(), dir, name_.c_str()) == 0 ? 0 : errno)
                       : RenameNoReplace(dir, tempPath_, name_);
    if (rc != 0) {
        *err = rc;
        discard();
        return rc == EEXIST ? CommitResult::Exists : CommitResult::Failed;
    }
    pending_ = false;
    // The name swapped between the check and the rename: not done, so no source is deleted.
    if (!nameLeadsToFile(name_)) {
        *err = ESTALE;
        return CommitResult::Failed;
    }
    // The rename moved the change time on: the identity is read after it.
    if (file.get() >= 0) {
        keepIdentityOf(file.get());
    }
    return CommitResult::Done;
}

void SafeOutput::releaseFilesMadeAhead() {
    ReleaseNamelessFiles();
}

void SafeOutput::setNamelessOutputs(bool allowed) {
    gNamelessOutputs.store(allowed, std::memory_order_relaxed);
}

void SafeOutput::discard() {
    closeFile();
    if (pending_) {
        // unlink never follows a link: at worst it removes what was put in the output's place.
        ::unlinkat(folder_->descriptor(), tempPath_.c_str(), 0);
        pending_ = false;
    }
}

}  // namespace tarvok
