#pragma once

#include <atomic>
#include <initializer_list>

namespace tarvok {

// The signals that can stop a run, named here so that callers need no system header.
enum class StopSignal { Interrupt, Terminate, Hangup, Quit, BrokenPipe };

// The system's number for the signal (a shell reports a death by it as 128 plus that number).
int SignalNumber(StopSignal signal);

// Makes each of the signals only remember itself and raise the flag, so that the program can
// finish what it has in hand instead of dying. Blocking reads are not restarted after them, so a
// wait for input notices them. A hangup ignored on entry, as under nohup, stays ignored.
void InstallAbortHandlers(std::initializer_list<StopSignal> signals, std::atomic<bool>* abortFlag);

// The number of the last of those signals that arrived, 0 if none yet.
int CaughtSignal();

}  // namespace tarvok
