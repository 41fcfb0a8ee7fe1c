#pragma once

// Who the program says it is: its name, versions and fixed captions, in one place for the
// window, the command line and the core's messages.

namespace tarvok {

// The program's name: the title of message boxes without one of their own.
inline constexpr const char* kAppTitle = "Tarvok";
// The window's caption at rest; during a run the progress follows it.
inline constexpr const char* kWindowCaption = "Tarvok 1.0";
// The title of the trapped-error report.
inline constexpr const char* kFatalErrorTitle = "Tarvok Beta version";
// The command-line program, as it names itself in messages, and its version line.
inline constexpr const char* kCliProgramName = "tarvok-cli";
inline constexpr const char* kCliVersionText = "tarvok-cli 1.0";

}  // namespace tarvok
