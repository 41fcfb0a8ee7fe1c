/*
 * Lists and opens folders for a tree walk through POSIX descriptors. OpenRootFolder and
 * OpenSubfolder both go through OpenFolderAt, which opens without following a final link and, when
 * the open fails, stats the name to report what stands there. A subfolder is opened relative to
 * its parent's descriptor, so the walk never resolves a whole path string again. ListFolder reads
 * entries through a duplicate of the folder's descriptor and sorts each into a kind with Classify,
 * using the listing's own type where it gives one and a stat otherwise.
 */
#include "os/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "os/posix/HiddenName.h"

namespace tarvok {

namespace {

int Descriptor(const FolderHandle& folder) {
    return static_cast<int>(folder.native());
}

// Only the file type bits decide; sockets, pipes and devices all fall to Special.
WalkEntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return WalkEntryKind::File;
    }
    if (S_ISDIR(mode)) {
        return WalkEntryKind::Folder;
    }
    if (S_ISLNK(mode)) {
        return WalkEntryKind::Link;
    }
    return WalkEntryKind::Special;
}

// ENOTDIR counts as missing: some step of the path is not a folder, so nothing of that name can
// stand there.
bool IsMissing(int err) {
    return err == ENOENT || err == ENOTDIR;
}

// Opens name (relative to dirfd) as a folder, refusing to follow a link in its last step; when
// that fails, says what stands there instead.
OpenedFolder OpenFolderAt(int dirfd, const char* name) {
    OpenedFolder opened;
    const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        opened.folder = FolderHandle(fd);
        opened.found = WalkEntryKind::Folder;
        struct stat st {};
        // When fstat fails the key keeps its default, and the folder is still returned open.
        if (::fstat(fd, &st) == 0) {
            opened.key = {static_cast<std::uint64_t>(st.st_dev),
                          static_cast<std::uint64_t>(st.st_ino)};
        }
        return opened;
    }
    const int openError = errno;
    struct stat st {};
    // The link is not followed here either, so a link reports as Link rather than as its target.
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        opened.error = errno;
        opened.missing = IsMissing(opened.error);
        return opened;
    }
    opened.found = KindOf(st.st_mode);
    // A folder that could not be opened is reported as Unreadable with the open's error, since the
    // stat alone would say it is fine.
    if (opened.found == WalkEntryKind::Folder) {
        opened.found = WalkEntryKind::Unreadable;
        opened.error = openError;
    }
    return opened;
}

// The kind the listing itself tells, as most file systems do; nullopt when it does not.
std::optional<WalkEntryKind> KindOfType(unsigned char type) {
    switch (type) {
        case DT_REG:
            return WalkEntryKind::File;
        case DT_DIR:
            return WalkEntryKind::Folder;
        case DT_LNK:
            return WalkEntryKind::Link;
        case DT_UNKNOWN:
            return std::nullopt;
        default:
            return WalkEntryKind::Special;
    }
}

ListedEntry Classify(int dirfd, const dirent& d) {
    // Hidden names return before any type check, so they cost no stat; error stays 0 unless a stat
    // fails.
    ListedEntry entry{d.d_name, WalkEntryKind::Hidden, 0};
    if (IsHiddenName(entry.name)) {
        return entry;
    }
    if (const auto kind = KindOfType(d.d_type)) {
        entry.kind = *kind;
        return entry;
    }
    struct stat st {};
    if (::fstatat(dirfd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.kind = WalkEntryKind::Unreadable;
        entry.error = errno;
        return entry;
    }
    entry.kind = KindOf(st.st_mode);
    return entry;
}

bool IsDotOrDotDot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

FolderHandle::~FolderHandle() {
    if (isOpen()) {
        ::close(static_cast<int>(native_));
    }
}

OpenedFolder OpenRootFolder(const std::string& path) {
    return OpenFolderAt(AT_FDCWD, path.c_str());
}

OpenedFolder OpenSubfolder(const FolderHandle& parent, const std::string& /*path*/,
                           const std::string& name) {
    return OpenFolderAt(Descriptor(parent), name.c_str());
}

bool ListFolder(const FolderHandle& folder, const std::string& /*path*/,
                std::vector<ListedEntry>* entries, int* err) {
    // The listing reads through a descriptor of its own, which closedir closes; the folder's
    // stays open for its subfolders.
    const int fd = ::fcntl(Descriptor(folder), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        *err = errno;
        ::close(fd);
        return false;
    }
    ::rewinddir(dir);
    bool ok = true;
    while (true) {
        // readdir returns null both at the end and on error; clearing errno first tells them
        // apart, and at the end *err is set to 0.
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (d == nullptr) {
            ok = errno == 0;
            *err = errno;
            break;
        }
        if (IsDotOrDotDot(d->d_name)) {
            continue;
        }
        ListedEntry entry = Classify(Descriptor(folder), *d);
        if (entry.kind == WalkEntryKind::Unreadable && entry.error == ENOENT) {
            continue;  // removed since the listing read its name
        }
        // Entries are appended; the vector is not cleared first.
        entries->push_back(std::move(entry));
    }
    ::closedir(dir);
    return ok;
}

}  // namespace tarvok
