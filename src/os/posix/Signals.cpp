/*
 * Turns stop signals into a shared atomic flag. InstallAbortHandlers records the flag and points
 * each listed signal at one handler, which stores the signal number and sets the flag.
 * CaughtSignal reports the last signal number stored, or 0 if none arrived. The flag pointer is
 * set before any handler is installed, so a signal that arrives during installation already finds
 * it.
 */
#include "os/Signals.h"

#include <csignal>

namespace tarvok {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free,
              "the abort flag is written from a signal handler");

// Null until InstallAbortHandlers runs; while it is null the handler only records the signal
// number.
std::atomic<bool>* abortFlagInUse = nullptr;
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void OnAbortSignal(int signo) {
    caughtSignal = signo;
    if (abortFlagInUse != nullptr) {
        abortFlagInUse->store(true);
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
            return SIGHUP;
        case StopSignal::Quit:
            return SIGQUIT;
        case StopSignal::BrokenPipe:
            return SIGPIPE;
    }
    // Reached only for a value outside the listed enumerators.
    return 0;
}

void InstallAbortHandlers(std::initializer_list<StopSignal> signals, std::atomic<bool>* abortFlag) {
    abortFlagInUse = abortFlag;
    struct sigaction sa {};
    sa.sa_handler = OnAbortSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a blocking read must return so that its caller sees the signal.
    sa.sa_flags = 0;
    for (const StopSignal signal : signals) {
        const int signo = SignalNumber(signal);
        struct sigaction before {};
        sigaction(signo, nullptr, &before);
        // nohup starts the program with hangups ignored; they stay so.
        if (signal == StopSignal::Hangup && before.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signo, &sa, nullptr);
    }
}

int CaughtSignal() {
    return caughtSignal;
}

}  // namespace tarvok
