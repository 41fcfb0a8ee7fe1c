/*
 * Reads file attributes on POSIX systems, which have no Windows attribute bits. Hidden comes from
 * the name, read-only from the owner's write bit, and archive is always set. Only regular files
 * and folders are told apart.
 */
#include "os/FileAttributes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <limits>

#include "os/Paths.h"
#include "os/posix/HiddenName.h"

namespace tarvok {

const char* HiddenFileWords() {
    return "a hidden file (its name starts with \".\")";
}

FileAttributes ReadAttributes(const std::string& path) {
    FileAttributes a;
    struct stat st {};
    // An empty path is reported as ENOENT without calling stat.
    if (path.empty()) {
        a.error = ENOENT;
        return a;
    }
    // stat follows symbolic links, so the attributes are those of the file a link leads to.
    if (::stat(path.c_str(), &st) != 0) {
        a.error = errno;
        return a;
    }
    a.exists = true;
    a.regular = S_ISREG(st.st_mode);
    a.directory = S_ISDIR(st.st_mode);
    a.hidden = IsHiddenName(FileNameOf(path));
    a.readOnly = (st.st_mode & S_IWUSR) == 0;
    a.archive = true;
    a.size = static_cast<std::uint64_t>(st.st_size);
    a.device = static_cast<std::uint64_t>(st.st_dev);
    a.inode = static_cast<std::uint64_t>(st.st_ino);
    return a;
}

std::string AsSpelledOnDisk(const std::string& path) {
    return path;
}

bool NameTaken(const std::string& path) {
    struct stat st {};
    // lstat does not follow a link, so a dangling link still takes its name.
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::uint64_t> FreeBytesIn(const std::string& folder) {
    struct statvfs fs {};
    // An empty folder means the current one.
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) != 0) {
        return std::nullopt;
    }
    std::uint64_t bytes = 0;
    // When the product overflows 64 bits, the free space is reported as the largest value.
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(fs.f_bavail),
                               static_cast<std::uint64_t>(fs.f_frsize), &bytes)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return bytes;
}

bool RemoveFile(const std::string& path, int* err) {
    if (::unlink(path.c_str()) != 0) {
        *err = errno;
        return false;
    }
    return true;
}

}  // namespace tarvok
