#pragma once

#include <atomic>

namespace tarvok::cli {

// Ctrl-C (SIGINT) and SIGTERM only raise the abort flag, so that the run ends the file in hand
// as aborted and cleans up after itself; SIGPIPE is ignored so that a closed pipe on standard
// output cannot kill the program with a partial output on disk. Blocking reads are not
// restarted after these signals, so a prompt notices them.
void InstallInterruptHandlers(std::atomic<bool>* abortFlag);

// The signal that interrupted the program, 0 if none yet.
int InterruptSignal();

}  // namespace tarvok::cli
