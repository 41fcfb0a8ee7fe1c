#include "os/Signals.h"

#include <windows.h>

#include <csignal>

namespace tarvok {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free,
              "the abort flag is written from the console's handler thread");

// The numbers a POSIX shell reports, so that exit statuses read the same on both systems.
constexpr int kHangup = 1;
constexpr int kQuit = 3;
constexpr int kBrokenPipe = 13;

// Once the handler returns from a close, logoff or shutdown event Windows ends the process; it
// waits this long (Windows gives about five seconds) so that the run can remove its temporary
// files first. The process ends sooner when the run is done.
constexpr DWORD kGraceForCloseMs = 4500;

std::atomic<bool>* abortFlagInUse = nullptr;
std::atomic<int> caughtSignal{0};
std::atomic<bool> onInterrupt{false};
std::atomic<bool> onClose{false};
std::atomic<bool> onTerminate{false};

void Raise(int signo) {
    caughtSignal = signo;
    if (abortFlagInUse != nullptr) {
        abortFlagInUse->store(true);
    }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (!onInterrupt) {
                return FALSE;
            }
            Raise(SIGINT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
            if (!onClose) {
                return FALSE;
            }
            Raise(kHangup);
            ::Sleep(kGraceForCloseMs);
            return TRUE;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (!onTerminate) {
                return FALSE;
            }
            Raise(SIGTERM);
            ::Sleep(kGraceForCloseMs);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

int SignalNumber(StopSignal signal) {
    switch (signal) {
        case StopSignal::Interrupt:
            return SIGINT;
        case StopSignal::Terminate:
            return SIGTERM;
        case StopSignal::Hangup:
            return kHangup;
        case StopSignal::Quit:
            return kQuit;
        case StopSignal::BrokenPipe:
            return kBrokenPipe;
    }
    return 0;
}

// Ctrl-C and Ctrl-Break stand for an interrupt, closing the console for a hangup, logoff and
// shutdown for a termination. Windows has no quit signal, and a broken pipe is a failed write.
void InstallAbortHandlers(std::initializer_list<StopSignal> signals, std::atomic<bool>* abortFlag) {
    abortFlagInUse = abortFlag;
    for (const StopSignal signal : signals) {
        switch (signal) {
            case StopSignal::Interrupt:
                onInterrupt = true;
                break;
            case StopSignal::Hangup:
                onClose = true;
                break;
            case StopSignal::Terminate:
                onTerminate = true;
                break;
            case StopSignal::Quit:
            case StopSignal::BrokenPipe:
                break;
        }
    }
    // A process started with Ctrl-C ignored (as "start /b" may) keeps ignoring it: Windows then
    // sends it no CTRL_C_EVENT at all.
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int CaughtSignal() {
    return caughtSignal;
}

}  // namespace tarvok
