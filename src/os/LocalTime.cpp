#include "os/LocalTime.h"

#include <optional>

namespace tarvok {

namespace {

std::tm ConvertToLocal(std::time_t t) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return local;
}

}  // namespace

// A run over many small files asks for the same second again and again (a log line and a
// header date for each file), and every conversion walks the time zone's rules: the last
// second converted is kept, per thread.
std::tm LocalTimeOf(WallClock::time_point t) {
    thread_local std::optional<std::time_t> lastSecond;
    thread_local std::tm lastLocal{};
    const std::time_t second = WallClock::to_time_t(t);
    if (lastSecond != second) {
        lastLocal = ConvertToLocal(second);
        lastSecond = second;
    }
    return lastLocal;
}

std::int32_t SecondsOfDay(WallClock::time_point t) {
    const std::tm local = LocalTimeOf(t);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::string LocalTimeText(WallClock::time_point t, const char* format) {
    thread_local std::optional<std::time_t> lastSecond;
    thread_local std::string lastFormat;
    thread_local std::string lastText;
    const std::time_t second = WallClock::to_time_t(t);
    if (lastSecond != second || lastFormat != format) {
        const std::tm local = LocalTimeOf(t);
        char buf[128];
        const std::size_t n = std::strftime(buf, sizeof buf, format, &local);
        lastText.assign(buf, n);
        lastFormat = format;
        lastSecond = second;
    }
    return lastText;
}

}  // namespace tarvok
