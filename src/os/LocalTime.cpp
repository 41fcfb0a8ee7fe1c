#include "os/LocalTime.h"

namespace tarvok {

std::tm LocalTimeOf(WallClock::time_point t) {
    const std::time_t tt = WallClock::to_time_t(t);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &tt);
#else
    localtime_r(&tt, &local);
#endif
    return local;
}

std::int32_t SecondsOfDay(WallClock::time_point t) {
    const std::tm local = LocalTimeOf(t);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::string LocalTimeText(WallClock::time_point t, const char* format) {
    const std::tm local = LocalTimeOf(t);
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

}  // namespace tarvok
