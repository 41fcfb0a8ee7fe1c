#pragma once

#include <atomic>

namespace tarvok::cli {

// Ctrl-C (SIGINT), SIGTERM, a hangup (SIGHUP: the terminal closed, the connection dropped),
// Ctrl-\ (SIGQUIT) and SIGPIPE (a reader of the log gone away) only raise the abort flag, so that
// the run ends the file in hand as aborted and cleans up after itself instead of dying with a
// partial output on disk. Blocking reads are not restarted after these signals, so a prompt
// notices them. A hangup ignored on entry, as under nohup, stays ignored.
void InstallInterruptHandlers(std::atomic<bool>* abortFlag);

// The signal that interrupted the program, 0 if none yet.
int InterruptSignal();

}  // namespace tarvok::cli
