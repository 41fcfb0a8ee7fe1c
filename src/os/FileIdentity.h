#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/FileKey.h"

namespace tarvok {

// Tells the file Tarvok read from anything that has since taken its name or changed it: the
// device and inode tell a replacement, the size and the modification and change times tell a
// rewrite in place (which keeps the inode; the change time moves on every write and cannot be
// set back). Taken from the descriptor the file is read through, before its first byte.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    // The type and permission bits it had; a chmod also moves the change time.
    std::uint32_t mode = 0;
    // How many names lead to it (hard links); a name added or removed also moves the change time.
    std::uint32_t links = 0;

    bool operator==(const FileIdentity&) const = default;
    FileKey key() const { return {device, inode}; }
    bool regular() const;
    bool folder() const;
    std::uint32_t permissions() const;

    // nullopt when the system cannot tell, its error code then in *err (when given).
    static std::optional<FileIdentity> of(int fd, int* err = nullptr);
    // Through symbolic links, as the file was opened.
    static std::optional<FileIdentity> of(const std::string& path);
    // What stands at the path, a link itself rather than what it leads to.
    static std::optional<FileIdentity> ofName(const std::string& path);
    // Linux: the same for name in the folder open at folderFd.
    static std::optional<FileIdentity> at(int folderFd, const std::string& name);
};

// Nanoseconds since 1970 of a time in whole seconds and a nanosecond part (0..999999999),
// clamped to what 64 bits hold, 1677-09-21 to 2262-04-11: a file dated 2400 reads as the latest
// time there is, not as one in 1901.
std::int64_t ClampedNanoseconds(std::int64_t seconds, std::int64_t subsecondNs);

// Whether the path still names the file read, unchanged: the test before a source is deleted.
bool StillTheFileRead(const std::string& path, const FileIdentity& read);

}  // namespace tarvok
