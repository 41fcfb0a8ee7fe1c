#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarvok {

// The standard descriptors, named so that callers need no system header.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Whether the descriptor is a terminal.
bool IsTerminal(int fd);

// Whether the user asked for plain text on the terminal: NO_COLOR set and not empty, as
// https://no-color.org has it.
bool NoColorRequested();

// The program's arguments after its name, in UTF-8 (on Windows from the wide command line, as the
// 8-bit one loses what the code page cannot show).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard output and standard error carry UTF-8 with "\n" line ends, and a console shows that
// text as it is (on Windows the console's output code page is UTF-8 until the program ends).
void UseUtf8Console();

// The error of a failed write to standard output, a reader that has gone away always told as
// EPIPE: Windows' C runtime reports a write to a pipe closed at the far end as EINVAL.
int StandardOutputWriteError(int error);

enum class ByteRead { Byte, End, Error, Interrupted };

// Reads one byte, waiting in short slices and asking `interrupted` before each one: a signal
// that lands just before a blocking read would otherwise go unnoticed. Reading a single byte
// takes nothing beyond the caller's line from a shared input. On Error *err tells the cause.
ByteRead ReadByte(int fd, char* byte, bool (*interrupted)(), int* err);

// The user's terminal (the controlling one, or else standard input and standard error), with
// echo off while this lives, for typing a secret.
class QuietTerminal {
public:
    QuietTerminal();
    ~QuietTerminal();
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    // Shows the text; a text that cannot be shown is no reason to fail: the user may still type.
    void say(const std::string& text) const;

    // Where the typed characters come from.
    int input() const { return in_; }

private:
    struct Saved;

    int fd_ = -1;
    int in_ = kStandardInput;
    int out_ = kStandardError;
    std::unique_ptr<Saved> saved_;  // the settings to restore, when echo could be turned off
};

}  // namespace tarvok
