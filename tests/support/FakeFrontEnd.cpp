#include "support/FakeFrontEnd.h"

#include <ctime>

namespace tarvok::test {

FakeFrontEnd::FakeFrontEnd() : clock(LocalTime(2026, 12, 12, 10, 0, 0)) {}

void FakeFrontEnd::appendLog(const std::string& entry) {
    log.push_back(entry);
    if (onLog) {
        onLog(entry);
    }
}

MessageAnswer FakeFrontEnd::showMessage(const Message& message) {
    messages.push_back(message);
    if (onMessage) {
        onMessage(message);
    }
    if (!nextAnswers.empty()) {
        const MessageAnswer a = nextAnswers.front();
        nextAnswers.pop_front();
        return a;
    }
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

void FakeFrontEnd::pumpEvents(int maxWaitMs) {
    ++pumps;
    clock += maxWaitMs > 0 ? std::chrono::milliseconds(maxWaitMs) : pumpStep;
    if (onPump) {
        onPump(pumps);
    }
}

void FakeFrontEnd::viewEvent(ViewEvent event) {
    events.push_back(event);
    if (onViewEvent) {
        onViewEvent(event);
    }
}

void FakeFrontEnd::itemStarted(std::size_t index, std::size_t count, const std::string& path) {
    itemsStarted.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + path);
    if (onItemStarted) {
        onItemStarted(path);
    }
}

WallClock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return WallClock::from_time_t(std::mktime(&tm));
}

}  // namespace tarvok::test
