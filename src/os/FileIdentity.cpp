#include "os/FileIdentity.h"

#include <sys/stat.h>

namespace tarvok {

bool FileIdentity::regular() const {
    return S_ISREG(mode);
}

bool FileIdentity::folder() const {
    return S_ISDIR(mode);
}

std::uint32_t FileIdentity::permissions() const {
    return mode & 07777;
}

bool StillTheFileRead(const std::string& path, const FileIdentity& read) {
    const auto now = FileIdentity::of(path);
    return now && *now == read;
}

}  // namespace tarvok
