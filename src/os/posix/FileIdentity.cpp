/*
 * Builds a FileIdentity from a stat result, read through an open descriptor, a path that follows
 * links, or a name that does not. Timestamps go through ClampedNanoseconds, and the mode keeps the
 * type bits along with the permissions.
 */
#include "os/FileIdentity.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarvok {

namespace {

std::int64_t Nanoseconds(const timespec& t) {
    return ClampedNanoseconds(static_cast<std::int64_t>(t.tv_sec), t.tv_nsec);
}

FileIdentity FromStat(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.modifiedNs = Nanoseconds(st.st_mtim);
    id.changedNs = Nanoseconds(st.st_ctim);
    id.mode = static_cast<std::uint32_t>(st.st_mode);
    id.links = static_cast<std::uint32_t>(st.st_nlink);
    return id;
}

}  // namespace

std::optional<FileIdentity> FileIdentity::of(int fd, int* err) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // `err` may be null for callers that only need to know the call failed.
        if (err != nullptr) {
            *err = errno;
        }
        return std::nullopt;
    }
    return FromStat(st);
}

std::optional<FileIdentity> FileIdentity::of(const std::string& path) {
    struct stat st {};
    // A failure gives nullopt with no error code, whether the file is missing or unreadable.
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FromStat(st);
}

std::optional<FileIdentity> FileIdentity::ofName(const std::string& path) {
    // AT_FDCWD resolves a relative path from the current folder, as `at` would from a held one.
    return at(AT_FDCWD, path);
}

std::optional<FileIdentity> FileIdentity::at(int folderFd, const std::string& name) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW yields the identity of a link itself, not of its target.
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return FromStat(st);
}

}  // namespace tarvok
