/*
 * Builds a POSIX-style FileIdentity on Windows from the facts that the win32 helpers return. A
 * descriptor that is not a disk file gets only a mode, taken from its handle type. A disk file or
 * a path gets volume, index, size, times, link count and a mode made by ModeOf. The path forms
 * always treat the target as a disk file, and ofName passes ofLink as true to FactsOf.
 */
#include "os/FileIdentity.h"

#include <sys/stat.h>

#include <cerrno>

#include "os/win32/Win32.h"

namespace tarvok {

namespace {

// Windows has no mode bits; the type and the read-only attribute stand in for them, so that
// turning the attribute on or off counts as a change, as a chmod does.
constexpr std::uint32_t kWritable = 0666;
constexpr std::uint32_t kReadOnly = 0444;
constexpr std::uint32_t kFolder = 0777;

// The checks run in order: a directory wins over everything else, then a pipe, then a character
// device or the device attribute. Anything else is a regular file, 0444 if it is read-only. For
// example, a read-only directory still yields S_IFDIR | 0777.
std::uint32_t ModeOf(DWORD attributes, DWORD type) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return S_IFDIR | kFolder;
    }
    if (type == FILE_TYPE_PIPE) {
        return _S_IFIFO | kWritable;
    }
    if (type == FILE_TYPE_CHAR || (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return S_IFCHR | kWritable;
    }
    return S_IFREG | ((attributes & FILE_ATTRIBUTE_READONLY) != 0 ? kReadOnly : kWritable);
}

FileIdentity FromFacts(const win32::FileFacts& facts, DWORD type) {
    FileIdentity id;
    id.device = facts.volume;
    id.inode = facts.index;
    id.size = facts.size;
    id.modifiedNs = facts.modifiedNs;
    id.changedNs = facts.changedNs;
    id.mode = ModeOf(facts.attributes, type);
    id.links = facts.links;
    return id;
}

std::optional<FileIdentity> OfPath(const std::string& path, bool ofLink) {
    int err = 0;
    const auto facts = win32::FactsOf(path, ofLink, &err);
    if (!facts) {
        return std::nullopt;
    }
    return FromFacts(*facts, FILE_TYPE_DISK);
}

}  // namespace

std::optional<FileIdentity> FileIdentity::of(int fd, int* err) {
    const HANDLE h = win32::HandleOf(fd);
    const DWORD type = ::GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        FileIdentity id;
        id.mode = ModeOf(0, type);
        return id;
    }
    const auto facts = win32::FactsOf(h);
    if (!facts) {
        if (err != nullptr) {
            *err = win32::LastErrorCode();
        }
        return std::nullopt;
    }
    return FromFacts(*facts, type);
}

std::optional<FileIdentity> FileIdentity::of(const std::string& path) {
    return OfPath(path, false);
}

std::optional<FileIdentity> FileIdentity::ofName(const std::string& path) {
    return OfPath(path, true);
}

}  // namespace tarvok
