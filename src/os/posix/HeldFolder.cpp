/*
 * Holds an open folder descriptor with its path and device/inode key, shared through FolderRef,
 * and resolves later names relative to that descriptor rather than by path. Each HeldFolder is
 * built by held, which takes ownership of a descriptor and stats it. open starts from a path,
 * beneath descends a relative path without following any link or leaving the folder, and made
 * creates a folder and then descends into it. The free functions act on a FileInFolder through its
 * folder's descriptor, so a renamed or replaced parent path does not redirect them.
 */
#include "os/HeldFolder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "os/MakeFolders.h"
#include "os/Paths.h"
#include "os/posix/HiddenName.h"

namespace tarvok {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

FileKey KeyOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The folder `name` in parent, never through a link. With O_DIRECTORY a link answers ENOTDIR as
// a file does: it is told apart here, as ELOOP.
int OpenChildFolder(int parent, const char* name) {
    // Example: for a link named x, openat fails with ENOTDIR; the lstat sees a link and errno
    // becomes ELOOP, while a plain file named x keeps ENOTDIR.
    const int fd = ::openat(parent, name, kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOTDIR) {
        struct stat st {};
        if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            errno = ELOOP;
        }
    }
    return fd;
}

bool HasDotStep(std::string_view relative) {
    std::size_t start = 0;
    // The <= also visits the step after a trailing slash; empty steps, as in a//b, are not dots
    // and pass.
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view name = relative.substr(start, end - start);
        if (name == "." || name == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Kernels before 5.6 have no openat2; once it answered ENOSYS it is not asked again.
std::atomic<bool> gOpenat2Missing{false};

// The whole relative path in one call where the kernel resolves it for us: beneath the folder,
// no link anywhere. -1 with errno; ENOSYS where the kernel cannot.
int OpenBeneathAtOnce(int from, const std::string& relative) {
    // Relaxed order is enough: the flag only saves a call, and a thread that misses the store just
    // meets ENOSYS once more.
    if (gOpenat2Missing.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<std::uint64_t>(kFolderFlags | O_NOFOLLOW);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, from, relative.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) {
        gOpenat2Missing.store(true, std::memory_order_relaxed);
    }
    return static_cast<int>(fd);
}

// The same step by step, each folder opened from the one before it.
int OpenBeneathStepwise(int from, std::string_view relative) {
    // Works on a duplicate so that from stays open; each step closes the folder it came from.
    // Example: a/b opens a from the duplicate, closes the duplicate, opens b from a, closes a and
    // returns b. A failed duplicate returns -1 without entering the loop.
    int current = ::fcntl(from, F_DUPFD_CLOEXEC, 0);
    std::size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        // Empty steps, as in a//b, are skipped.
        if (end > start) {
            const std::string name(relative.substr(start, end - start));
            const int next = OpenChildFolder(current, name.c_str());
            // errno is saved across close, so the caller sees why the step failed rather than what
            // close left.
            const int stepError = errno;
            ::close(current);
            current = next;
            errno = stepError;
        }
        start = end + 1;
    }
    return current;
}

}  // namespace

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string HeldFolder::pathOf(std::string_view name) const {
    return JoinedPath(path_, name);
}

FolderRef HeldFolder::held(int fd, std::string path, int* err) {
    struct stat st {};
    // held owns fd from here: on failure it is closed, and *err is the errno of the failed open or
    // fstat.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        *err = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return nullptr;
    }
    std::shared_ptr<HeldFolder> folder(new HeldFolder);
    folder->path_ = std::move(path);
    folder->fd_ = fd;
    folder->key_ = KeyOf(st);
    return folder;
}

FolderRef HeldFolder::open(const std::string& path, int* err) {
    // An empty path means the current folder.
    return held(::open(path.empty() ? "." : path.c_str(), kFolderFlags), path, err);
}

FolderRef HeldFolder::beneath(const FolderRef& from, std::string_view relative, int* err) {
    if (HasDotStep(relative)) {
        *err = EINVAL;
        return nullptr;
    }
    std::string joined(relative);
    while (!joined.empty() && joined.back() == '/') {
        joined.pop_back();
    }
    // A path of only slashes names from itself, returned as the same shared object with no new
    // descriptor.
    if (joined.empty()) {
        return from;
    }
    int fd = OpenBeneathAtOnce(from->fd_, joined);
    // Step by step also where the kernel refused: it tells which step failed, and why.
    if (fd < 0 && errno != ENOENT && errno != EACCES) {
        fd = OpenBeneathStepwise(from->fd_, joined);
    }
    // The path kept is the joined one, without its trailing slashes.
    return held(fd, from->pathOf(joined), err);
}

FolderRef HeldFolder::made(const FolderRef& from, std::string_view name, const std::string& model,
                           int* err) {
    const std::string own(name);
    // EEXIST is not a failure here: the existing entry is opened by beneath, which fails if it is
    // not a folder.
    if (int made = 0; !MakeFolderAt(from->fd_, own, model, &made) && made != EEXIST) {
        *err = made;
        return nullptr;
    }
    return beneath(from, own, err);
}

std::optional<FileIdentity> IdentityAt(const FileInFolder& file) {
    return FileIdentity::at(file.folder->descriptor(), file.name);
}

bool StillTheFileRead(const FileInFolder& file, const FileIdentity& read) {
    const auto now = IdentityAt(file);
    // An identity that can no longer be read counts as changed.
    return now && *now == read;
}

FileAttributes AttributesAt(const FileInFolder& file) {
    FileAttributes a;
    const auto identity = IdentityAt(file);
    if (!identity) {
        a.error = errno;
        return a;
    }
    a.exists = true;
    a.regular = identity->regular();
    a.directory = identity->folder();
    a.hidden = IsHiddenName(file.name);
    // Read-only follows the owner's write bit alone; archive is always set.
    a.readOnly = (identity->mode & S_IWUSR) == 0;
    a.archive = true;
    a.size = identity->size;
    a.device = identity->device;
    a.inode = identity->inode;
    return a;
}

bool NameTaken(const FileInFolder& file) {
    struct stat st {};
    // The name is not followed, so a dangling link still counts as taken.
    return ::fstatat(file.folder->descriptor(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool RemoveFile(const FileInFolder& file, int* err) {
    if (::unlinkat(file.folder->descriptor(), file.name.c_str(), 0) != 0) {
        *err = errno;
        return false;
    }
    return true;
}

bool FlushFileSystemOf(const HeldFolder& folder, int* err) {
    if (::syncfs(folder.descriptor()) != 0) {
        *err = errno;
        return false;
    }
    return true;
}

}  // namespace tarvok
