/*
 * Keeps one folder's free-byte count and subtracts each planned output from it. It goes back to
 * the file system only when the kept answer may no longer hold.
 */
#include "fileops/FreeSpaceEstimate.h"

#include <algorithm>
#include <chrono>

#include "os/FileAttributes.h"

namespace tarvok {

namespace {

constexpr std::uint64_t kAmpleShare = 16;
constexpr auto kAskAgainAfter = std::chrono::seconds(1);

}  // namespace

bool FreeSpaceEstimate::ampleFor(const std::string& folder, std::uint64_t outputBytes,
                                 WallClock::time_point now) const {
    // now >= askedAt_ makes a clock set backwards force a new ask. Example: with 1600 bytes left,
    // an output of up to 100 bytes is served from the count.
    return known_ && folder == folder_ && now >= askedAt_ && now - askedAt_ < kAskAgainAfter &&
           outputBytes <= left_ / kAmpleShare;
}

std::optional<std::uint64_t> FreeSpaceEstimate::freeBefore(const std::string& folder,
                                                           std::uint64_t outputBytes,
                                                           WallClock::time_point now) {
    if (!ampleFor(folder, outputBytes, now)) {
        const auto asked = FreeBytesIn(folder);
        known_ = asked.has_value();
        if (!known_) {
            return std::nullopt;
        }
        folder_ = folder;
        left_ = *asked;
        askedAt_ = now;
    }
    const std::uint64_t before = left_;
    // Clamped, so the count stops at zero instead of wrapping when an output exceeds it.
    left_ -= std::min(left_, outputBytes);
    return before;
}

}  // namespace tarvok
