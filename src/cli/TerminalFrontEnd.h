#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/FrontEnd.h"
#include "common/PrintableText.h"
#include "fileops/Session.h"

namespace tarvok::cli {

// How the progress line is drawn on standard error: not at all (it is not a terminal), redrawn
// in place with the terminal's erase-line sequence, or, when the user asked for plain text,
// with carriage returns and blanks only. The program never writes colour.
enum class ProgressStyle { Off, EraseSequence, PlainText };

// The run's front end on a terminal or in a script: log lines on standard output, escaped for
// its reader (a script gets every character but the controls as it is; on a terminal, where
// people read, format characters are escaped too), messages as single lines on standard error
// (always escaped for a terminal), and a progress line on standard error when it is a terminal.
class TerminalFrontEnd : public FrontEnd {
public:
    TerminalFrontEnd(bool quiet, ProgressStyle progress, TextReader logReader = TextReader::Stream);

    // Ties the front end to the run: its counters feed the progress line and its abort flag is
    // raised again after an interrupt.
    void attach(Session& session);

    // Takes the progress line off the screen for good.
    void finish();

    // The errno of the first failed write of the log to standard output, 0 while none failed.
    // From then on nobody can follow the run, so it is aborted as by an interrupt.
    int logWriteError() const { return logWriteError_; }

    void appendLog(const std::string& entry) override;
    MessageAnswer showMessage(const Message& message) override;
    void pumpEvents(int maxWaitMs) override;
    void viewEvent(ViewEvent event) override;
    // A message during processing is put in front of the item in hand.
    void itemStarted(std::size_t index, std::size_t count, const std::string& path) override;
    WallClock::time_point now() override { return WallClock::now(); }

private:
    using Steady = std::chrono::steady_clock;

    void relayInterrupt();
    void writeLogLine(const std::string& entry);
    void drawProgress();
    void clearProgress();

    bool quiet_;
    ProgressStyle progress_;
    TextReader logReader_;
    Session* session_ = nullptr;
    std::string itemInHand_;  // empty outside processing
    bool processing_ = false;
    bool lineShown_ = false;
    std::size_t shownWidth_ = 0;  // of the progress line on screen, for blanking it out
    int logWriteError_ = 0;
    Steady::time_point started_{};
    Steady::time_point lastDraw_{};
    std::uint64_t lastDone_ = 0;
};

// One progress line: percentage, bytes done and total, throughput and the time still to run.
std::string ProgressLine(std::uint64_t done, std::uint64_t total, double elapsedSeconds);

}  // namespace tarvok::cli
