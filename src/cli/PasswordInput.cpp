#include "cli/PasswordInput.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "cli/Interrupt.h"

namespace tarvok::cli {

namespace {

// A password line is at most 255 characters of up to 3 UTF-8 bytes each; reading a little more
// than that is enough to tell a too-long password, and keeps a huge file from being slurped.
constexpr std::size_t kMaxLineBytes = 4096;

enum class LineEnd { Line, Eof, Error, Interrupted };

// Reads one byte at a time so that nothing after the first line is taken from a shared input.
LineEnd ReadLine(int fd, SecretString* line) {
    line->clear();
    for (;;) {
        // An interrupt that lands just before a blocking read would go unnoticed; waiting in
        // short slices bounds how long it can wait.
        if (InterruptSignal() != 0) {
            return LineEnd::Interrupted;
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, 200);
        if (polled < 0 && errno != EINTR) {
            return LineEnd::Error;
        }
        if (polled <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1) {
            if (c == '\n') {
                break;
            }
            line->push_back(c);
            if (line->size() > kMaxLineBytes) {
                break;
            }
            continue;
        }
        if (n == 0) {
            if (line->empty()) {
                return LineEnd::Eof;
            }
            break;
        }
        if (errno != EINTR) {
            return LineEnd::Error;
        }
    }
    if (!line->empty() && line->back() == '\r') {
        line->pop_back();
    }
    return LineEnd::Line;
}

PasswordRead FromFd(int fd, const std::string& what) {
    PasswordRead r;
    const int saved = errno;
    switch (ReadLine(fd, &r.password)) {
        case LineEnd::Line:
            break;
        case LineEnd::Eof:
            r.error = what + ": no password (empty input)";
            break;
        case LineEnd::Error:
            r.error = what + ": cannot read the password: " + std::strerror(errno);
            break;
        case LineEnd::Interrupted:
            r.interrupted = true;
            break;
    }
    errno = saved;
    return r;
}

// The terminal the prompt talks to, with echo off while it lives.
class QuietTerminal {
public:
    QuietTerminal() {
        fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd_ >= 0) {
            in_ = out_ = fd_;
        }
        if (::tcgetattr(in_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
            quiet.c_lflag |= ICANON;
            restore_ = ::tcsetattr(in_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~QuietTerminal() {
        if (restore_) {
            ::tcsetattr(in_, TCSAFLUSH, &saved_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    void Say(const std::string& text) const {
        // A prompt that cannot be shown is no reason to fail: the user may still type.
        [[maybe_unused]] const ssize_t n = ::write(out_, text.data(), text.size());
    }

    PasswordRead Ask(const std::string& prompt) const {
        Say(prompt);
        PasswordRead r = FromFd(in_, "terminal");
        // Echo is off, so the user's Enter did not move the cursor.
        Say("\n");
        return r;
    }

private:
    int fd_ = -1;
    int in_ = STDIN_FILENO;
    int out_ = STDERR_FILENO;
    termios saved_{};
    bool restore_ = false;
};

PasswordRead FromTerminal(bool confirm) {
    const QuietTerminal terminal;
    PasswordRead first = terminal.Ask("Password: ");
    if (!confirm || first.interrupted || !first.error.empty()) {
        return first;
    }
    PasswordRead second = terminal.Ask("Repeat password: ");
    if (second.interrupted || !second.error.empty()) {
        return second;
    }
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
            return FromFd(STDIN_FILENO, "standard input");
        case PasswordSource::File: {
            const int fd = ::open(args.passwordFile.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                PasswordRead r;
                r.error =
                    args.passwordFile + ": cannot open the password file: " + std::strerror(errno);
                return r;
            }
            PasswordRead r = FromFd(fd, args.passwordFile);
            ::close(fd);
            return r;
        }
        case PasswordSource::Terminal:
            break;
    }
    if (::isatty(STDIN_FILENO) == 0) {
        PasswordRead r;
        r.error =
            "no password given: use --password-stdin or --password-file when standard "
            "input is not a terminal";
        return r;
    }
    return FromTerminal(confirm);
}

}  // namespace tarvok::cli
