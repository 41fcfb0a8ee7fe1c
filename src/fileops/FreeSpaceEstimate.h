#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/LocalTime.h"

namespace tarvok {

// The free space of the folder a run writes into, asked of the file system and then counted
// down by the outputs meant for it while plenty is left: a run over many small files would
// otherwise ask once for every file. It asks again for another folder, for an output that
// would take more than a sixteenth of what is left, and a second after it last asked.
class FreeSpaceEstimate {
public:
    // The free bytes of folder before an output of outputBytes (nullopt: not known), which is
    // then counted as written.
    std::optional<std::uint64_t> freeBefore(const std::string& folder, std::uint64_t outputBytes,
                                            WallClock::time_point now);

private:
    bool ampleFor(const std::string& folder, std::uint64_t outputBytes,
                  WallClock::time_point now) const;

    bool known_ = false;
    std::string folder_;
    std::uint64_t left_ = 0;
    WallClock::time_point askedAt_{};
};

}  // namespace tarvok
