/*
 * Gets one password line from standard input, a named file or the terminal, and returns the
 * password, an error text or an interrupted mark. Every source goes through FromFd and ReadLine,
 * which read one byte at a time and poll InterruptSignal, so a stop signal ends a waiting read.
 * The terminal path asks with echo off and, when confirming, asks twice and compares the answers.
 */
#include "cli/PasswordInput.h"

#include <cerrno>

#include "cli/Interrupt.h"
#include "os/FileIo.h"
#include "os/SystemError.h"
#include "os/Terminal.h"

namespace tarvok::cli {

namespace {

// A password line is at most 255 characters of up to 3 UTF-8 bytes each; reading a little more
// than that is enough to tell a too-long password, and keeps a huge file from being slurped.
constexpr std::size_t kMaxLineBytes = 4096;

enum class LineEnd { Line, Eof, Error, Interrupted };

bool Interrupted() {
    return InterruptSignal() != 0;
}

// Stops after kMaxLineBytes + 1 bytes, so a line that is too long comes back longer than the limit
// for the caller to refuse. Eof is returned only when nothing was read: a last line without a line
// break still counts, and a bare line break gives an empty password.
LineEnd ReadLine(int fd, SecretString* line, int* err) {
    line->clear();
    for (;;) {
        char c = 0;
        const ByteRead got = ReadByte(fd, &c, &Interrupted, err);
        if (got == ByteRead::Interrupted) {
            return LineEnd::Interrupted;
        }
        if (got == ByteRead::Error) {
            return LineEnd::Error;
        }
        if (got == ByteRead::End) {
            if (line->empty()) {
                return LineEnd::Eof;
            }
            break;
        }
        if (c == '\n') {
            break;
        }
        line->push_back(c);
        if (line->size() > kMaxLineBytes) {
            break;
        }
    }
    // One trailing carriage return is dropped, for input written with CRLF line ends.
    if (!line->empty() && line->back() == '\r') {
        line->pop_back();
    }
    return LineEnd::Line;
}

PasswordRead FromFd(int fd, const std::string& what) {
    PasswordRead r;
    // Reading leaves errno as it was: the report written later tells its own failures by it.
    const int saved = errno;
    int err = 0;
    switch (ReadLine(fd, &r.password, &err)) {
        case LineEnd::Line:
            break;
        case LineEnd::Eof:
            r.error = what + ": no password (empty input)";
            break;
        case LineEnd::Error:
            r.error = what + ": cannot read the password: " + SystemErrorText(err);
            break;
        // An interruption leaves error empty; callers tell it by the flag.
        case LineEnd::Interrupted:
            r.interrupted = true;
            break;
    }
    errno = saved;
    return r;
}

PasswordRead Ask(const QuietTerminal& terminal, const std::string& prompt) {
    terminal.say(prompt);
    PasswordRead r = FromFd(terminal.input(), "terminal");
    // Echo is off, so the user's Enter did not move the cursor.
    terminal.say("\n");
    return r;
}

PasswordRead FromTerminal(bool confirm) {
    const QuietTerminal terminal;
    PasswordRead first = Ask(terminal, "Password: ");
    if (!confirm || first.interrupted || !first.error.empty()) {
        return first;
    }
    PasswordRead second = Ask(terminal, "Repeat password: ");
    if (second.interrupted || !second.error.empty()) {
        return second;
    }
    // On a mismatch the first password is cleared, so the result carries only the error.
    if (second.password != first.password) {
        first.password.clear();
        first.error = "the two passwords do not match";
    }
    return first;
}

}  // namespace

PasswordRead ReadPassword(const Args& args, bool confirm) {
    switch (args.passwordSource) {
        case PasswordSource::Stdin:
            return FromFd(kStandardInput, "standard input");
        case PasswordSource::File: {
            int err = 0;
            const int fd = OpenForReading(args.passwordFile, &err);
            if (fd < 0) {
                PasswordRead r;
                r.error =
                    args.passwordFile + ": cannot open the password file: " + SystemErrorText(err);
                return r;
            }
            PasswordRead r = FromFd(fd, args.passwordFile);
            CloseFile(fd);
            return r;
        }
        case PasswordSource::Terminal:
            break;
    }
    // Terminal is the default source; rather than prompting when standard input is not a terminal,
    // the run stops and names the options that read such input.
    if (!IsTerminal(kStandardInput)) {
        PasswordRead r;
        r.error =
            "no password given: use --password-stdin or --password-file when standard "
            "input is not a terminal";
        return r;
    }
    return FromTerminal(confirm);
}

}  // namespace tarvok::cli
