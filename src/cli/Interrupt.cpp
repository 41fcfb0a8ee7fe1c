#include "cli/Interrupt.h"

#include <csignal>

namespace tarvok::cli {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free,
              "the abort flag is written from a signal handler");

std::atomic<bool>* g_abortFlag = nullptr;
volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnInterrupt(int signo) {
    g_signal = signo;
    if (g_abortFlag != nullptr) {
        g_abortFlag->store(true);
    }
}

}  // namespace

void InstallInterruptHandlers(std::atomic<bool>* abortFlag) {
    g_abortFlag = abortFlag;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        struct sigaction before {};
        sigaction(signo, nullptr, &before);
        // nohup starts the program with hangups ignored; they stay so.
        if (signo == SIGHUP && before.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signo, &sa, nullptr);
    }
}

int InterruptSignal() {
    return g_signal;
}

}  // namespace tarvok::cli
