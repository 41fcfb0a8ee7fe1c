#pragma once

// Who the program says it is: its name, versions and fixed captions, in one place for the
// window, the command line and the core's messages.

#include "common/Release.h"

namespace tarvok {

// The release, "1.0": what `--version` prints.
inline constexpr const char* kRelease = TARVOK_RELEASE;

// The program's name: the title of message boxes without one of their own.
inline constexpr const char* kAppTitle = "Tarvok";
// The window's caption at rest; during a run the progress follows it.
inline constexpr const char* kWindowCaption = "Tarvok " TARVOK_RELEASE;
// The title of the trapped-error report.
inline constexpr const char* kFatalErrorTitle = "Tarvok Beta version";
// The command-line program, as it names itself in messages, and its version line.
inline constexpr const char* kCliProgramName = "tarvok-cli";
inline constexpr const char* kCliVersionText = "tarvok-cli " TARVOK_RELEASE;

}  // namespace tarvok
