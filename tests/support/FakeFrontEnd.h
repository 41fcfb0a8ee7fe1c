#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/FrontEnd.h"

namespace tarvok::test {

// A scripted front end: records every log entry, message and view event, answers messages from
// a queue (Ok, or Yes for Yes/No boxes, when the queue is empty), and keeps a clock that only
// moves when a test or a pump moves it, so waits cost no real time.
class FakeFrontEnd : public FrontEnd {
public:
    FakeFrontEnd();

    void appendLog(const std::string& entry) override;
    MessageAnswer showMessage(const Message& message) override;
    void pumpEvents(int maxWaitMs) override;
    void viewEvent(ViewEvent event) override;
    bool pumpsDuringLongWork() const override { return offThread; }
    void itemStarted(std::size_t index, std::size_t count, const std::string& path) override;
    WallClock::time_point now() override { return clock; }

    std::vector<std::string> log;
    std::vector<Message> messages;
    std::vector<ViewEvent> events;
    std::vector<std::string> itemsStarted;  // "index/count path" for each notice
    std::deque<MessageAnswer> nextAnswers;
    int pumps = 0;

    WallClock::time_point clock;
    // How far the clock moves at each pump (waits advance it by their maxWaitMs instead).
    std::chrono::milliseconds pumpStep{0};
    // Called at each pump with the pump's number (1 for the first), e.g. to press abort.
    std::function<void(int)> onPump;
    // Called after each log entry is recorded, e.g. to interfere between two steps of a file.
    std::function<void(const std::string&)> onLog;
    std::function<void(const Message&)> onMessage;
    // Called at each item's notice with its path, before the item is handled.
    std::function<void(const std::string&)> onItemStarted;
    // Called after each view event is recorded.
    std::function<void(ViewEvent)> onViewEvent;
    // Whether a key derivation runs on a worker while this front end is pumped, as the window's.
    bool offThread = false;
};

// A local time on a given day, as the fake clock's value.
WallClock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace tarvok::test
