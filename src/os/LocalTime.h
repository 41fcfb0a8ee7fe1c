#pragma once

// The wall clock and the local time of day, as the system's time zone gives them.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace tarvok {

using WallClock = std::chrono::system_clock;

// The broken-down local time of t.
std::tm LocalTimeOf(WallClock::time_point t);

// Seconds since local midnight, 0 to 86,399.
std::int32_t SecondsOfDay(WallClock::time_point t);

// t formatted by strftime under the user's locale (e.g. "%X", "%x").
std::string LocalTimeText(WallClock::time_point t, const char* format);

}  // namespace tarvok
