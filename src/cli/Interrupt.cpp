/*
 * Routes five stop signals to the caller's abort flag through the os signal layer and reports
 * which one was caught.
 */
#include "cli/Interrupt.h"

#include "os/Signals.h"

namespace tarvok::cli {

void InstallInterruptHandlers(std::atomic<bool>* abortFlag) {
    InstallAbortHandlers({StopSignal::Interrupt, StopSignal::Terminate, StopSignal::Hangup,
                          StopSignal::Quit, StopSignal::BrokenPipe},
                         abortFlag);
}

int InterruptSignal() {
    return CaughtSignal();
}

}  // namespace tarvok::cli
