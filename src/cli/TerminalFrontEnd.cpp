/*
 * Puts a run's output on a terminal or in a script: log entries go to standard output one line
 * each, messages go to standard error behind the program name, and a progress line is redrawn on
 * standard error while processing. The view events mark when processing starts and ends.
 * pumpEvents redraws the line from the counters of the session that attach set. Every entry point
 * first calls relayInterrupt, so a pending interrupt or a failed log write raises the session's
 * abort flag again. Any shown progress line is cleared before a log line or message is written, so
 * the two never share a screen line.
 */
#include "cli/TerminalFrontEnd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "cli/Args.h"
#include "cli/Interrupt.h"
#include "common/PrintableText.h"
#include "os/Terminal.h"
#include "runs/Progress.h"

namespace tarvok::cli {

namespace {

constexpr auto kRefreshInterval = std::chrono::milliseconds(250);
constexpr const char* kEraseLine = "\033[K";

// A message's own lines joined into one, each with its control characters escaped.
std::string OneLine(std::string_view text) {
    std::string line;
    for (;;) {
        const std::size_t end = text.find('\n');
        // When no line break is left, end is npos and substr takes the rest: "a\nb" becomes
        // Printable("a") + " " + Printable("b").
        line += Printable(text.substr(0, end));
        if (end == std::string_view::npos) {
            return line;
        }
        line += ' ';
        text.remove_prefix(end + 1);
    }
}

std::string Megabytes(std::uint64_t bytes) {
    char buf[32];
    // Decimal megabytes: 1,500,000 bytes give "1.5 MB".
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return buf;
}

std::string Duration(double seconds) {
    // Rounds to the nearest second: 3725.4 s gives "1:02:05", and 125 s gives "2:05".
    const auto s = static_cast<std::uint64_t>(seconds + 0.5);
    char buf[32];
    if (s >= 3600) {
        std::snprintf(
            buf, sizeof buf, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
            static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    } else {
        std::snprintf(buf, sizeof buf, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    }
    return buf;
}

}  // namespace

std::string ProgressLine(std::uint64_t done, std::uint64_t total, double elapsedSeconds) {
    // Decryption counts the extracted entry against the archives' sizes, so done may pass total.
    const std::int64_t percent = std::clamp<std::int64_t>(ProgressPercent(done, total), 0, 100);
    // With no time elapsed the rate stays 0, and the time left stays "--:--".
    const double rate = elapsedSeconds > 0 ? static_cast<double>(done) / elapsedSeconds : 0;
    std::string left = "--:--";
    if (rate > 0) {
        // Once done reaches total the time left is 0; this also keeps total - done from wrapping
        // around as unsigned.
        left = Duration(done >= total ? 0 : static_cast<double>(total - done) / rate);
    }
    char buf[64];
    // The percent is padded to three columns. For example, 50,000,000 of 100,000,000 bytes after
    // 10 s gives " 50%  50.0 MB / 100.0 MB  5.0 MB/s  0:10 left".
    std::snprintf(buf, sizeof buf, "%3lld%%  ", static_cast<long long>(percent));
    std::string line = buf;
    line += Megabytes(done) + " / " + Megabytes(total);
    std::snprintf(buf, sizeof buf, "  %.1f MB/s  ", rate / 1e6);
    line += buf;
    line += left + " left";
    return line;
}

TerminalFrontEnd::TerminalFrontEnd(bool quiet, ProgressStyle progress, TextReader logReader)
    : quiet_(quiet), progress_(quiet ? ProgressStyle::Off : progress), logReader_(logReader) {}

void TerminalFrontEnd::attach(Session& session) {
    session_ = &session;
}

void TerminalFrontEnd::finish() {
    clearProgress();
}

void TerminalFrontEnd::relayInterrupt() {
    // Entering processing clears the abort flag; an interrupt that came before must still count.
    if (session_ != nullptr && (InterruptSignal() != 0 || logWriteError_ != 0)) {
        session_->AbortRequested = true;
    }
}

void TerminalFrontEnd::writeLogLine(const std::string& entry) {
    // errno is cleared so that a failure found below reports this write's error; EIO stands in
    // when the stream set none.
    errno = 0;
    std::fputs(entry.c_str(), stdout);
    std::fputc('\n', stdout);
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return;
    }
    logWriteError_ = StandardOutputWriteError(errno != 0 ? errno : EIO);
    std::fprintf(stderr, "%s: cannot write the log to standard output: %s\n", kCliProgramName,
                 std::strerror(logWriteError_));
    std::fflush(stderr);
    // logWriteError_ is now set, so this raises the session's abort flag.
    relayInterrupt();
}

void TerminalFrontEnd::appendLog(const std::string& entry) {
    relayInterrupt();
    // After the first failed write, appendLog writes nothing more, so only that first error is
    // kept.
    if (quiet_ || logWriteError_ != 0) {
        return;
    }
    // Taken before clearProgress, which resets lineShown_.
    const bool redraw = lineShown_;
    clearProgress();
    writeLogLine(Escaped(entry, logReader_));
    if (redraw) {
        // A zero lastDraw_ lets the next pumpEvents redraw the line at once instead of waiting out
        // the refresh interval.
        lastDraw_ = {};
    }
}

MessageAnswer TerminalFrontEnd::showMessage(const Message& message) {
    relayInterrupt();
    clearProgress();
    std::string text = OneLine(message.text);
    // The core names a path in a message with its control characters escaped.
    if (!itemInHand_.empty() && message.text.find(LineSafe(itemInHand_)) == std::string::npos) {
        // The path is put in front only when the message does not already name it.
        text = Printable(itemInHand_) + ": " + text;
    }
    std::fprintf(stderr, "%s: %s\n", kCliProgramName, text.c_str());
    std::fflush(stderr);
    // Nobody is there to answer: a question is declined, so nothing is done on a guess.
    return message.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
}

void TerminalFrontEnd::pumpEvents(int maxWaitMs) {
    relayInterrupt();
    if (progress_ != ProgressStyle::Off && processing_ && session_ != nullptr) {
        const auto t = Steady::now();
        // Both intervals must pass, so the line first appears 250 ms after processing starts, and
        // a run shorter than that never shows one.
        if (t - lastDraw_ >= kRefreshInterval && t - started_ >= kRefreshInterval) {
            lastDraw_ = t;
            drawProgress();
        }
    }
    if (maxWaitMs > 0) {
        // A signal cuts the sleep short, so an interrupt is seen at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(maxWaitMs));
    }
}

void TerminalFrontEnd::viewEvent(ViewEvent event) {
    relayInterrupt();
    switch (event) {
        case ViewEvent::EnterProcessingIntoSafe:
        case ViewEvent::EnterProcessingOutOfSafe:
            processing_ = true;
            // started_ feeds both the elapsed time for the rate and the delay before the first
            // draw.
            started_ = Steady::now();
            lastDone_ = 0;
            break;
        case ViewEvent::LeaveProcessing:
            processing_ = false;
            // Cleared so that a message after processing is not put in front of a finished file's
            // path.
            itemInHand_.clear();
            clearProgress();
            break;
        case ViewEvent::TimerOn:
        case ViewEvent::TimerOff:
        case ViewEvent::ProgressToZero:
        case ViewEvent::DerivingKey:
        case ViewEvent::KeyDerived:
            break;
    }
}

void TerminalFrontEnd::itemStarted(std::size_t /*index*/, std::size_t /*count*/,
                                   const std::string& path) {
    relayInterrupt();
    // Paths reported outside processing are ignored, keeping itemInHand_ empty there.
    if (processing_) {
        itemInHand_ = path;
    }
}

void TerminalFrontEnd::drawProgress() {
    // session_ is not null here: pumpEvents draws only after attach.
    const RunCounters& c = session_->counters;
    // Between two files the finished count lags a moment behind; the line never goes back.
    lastDone_ = std::max(lastDone_, DoneBytes(c));
    const double elapsed = std::chrono::duration<double>(Steady::now() - started_).count();
    const std::string line = ProgressLine(lastDone_, c.TotalBytes, elapsed);
    std::string text = "\r";
    if (progress_ == ProgressStyle::PlainText) {
        // Blanks cover whatever a longer line before it left on the screen.
        text += line + std::string(shownWidth_ > line.size() ? shownWidth_ - line.size() : 0, ' ');
    } else {
        text += kEraseLine + line;
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    lineShown_ = true;
    // Blanks already on the screen need no covering, so only the line's own width is kept.
    shownWidth_ = line.size();
}

void TerminalFrontEnd::clearProgress() {
    if (!lineShown_) {
        return;
    }
    if (progress_ == ProgressStyle::PlainText) {
        // Blanks over the whole line, then a return to column zero, so the next output starts on a
        // clean line.
        std::fputs(("\r" + std::string(shownWidth_, ' ') + "\r").c_str(), stderr);
    } else {
        std::fprintf(stderr, "\r%s", kEraseLine);
    }
    std::fflush(stderr);
    lineShown_ = false;
    shownWidth_ = 0;
}

}  // namespace tarvok::cli
