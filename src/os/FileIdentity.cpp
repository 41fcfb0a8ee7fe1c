/*
 * Answers the checks FileIdentity declares from its stored mode, and converts file times to 64-bit
 * nanoseconds.
 */
#include "os/FileIdentity.h"

#include <sys/stat.h>

#include <limits>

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

std::int64_t ClampedNanoseconds(std::int64_t seconds, std::int64_t subsecondNs) {
    constexpr std::int64_t kNsPerSecond = 1000000000;
    std::int64_t ns = 0;
    // Either step may overflow. For example, 9223372037 seconds times 10^9 exceeds the int64
    // maximum, so the result is that maximum; negative seconds clamp to the minimum.
    if (__builtin_mul_overflow(seconds, kNsPerSecond, &ns) ||
        __builtin_add_overflow(ns, subsecondNs, &ns)) {
        return seconds < 0 ? std::numeric_limits<std::int64_t>::min()
                           : std::numeric_limits<std::int64_t>::max();
    }
    return ns;
}

bool StillTheFileRead(const std::string& path, const FileIdentity& read) {
    // A path that cannot be looked at now counts as changed.
    const auto now = FileIdentity::of(path);
    return now && *now == read;
}

}  // namespace tarvok
