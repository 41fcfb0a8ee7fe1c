/*
 * Small terminal helpers, plus QuietTerminal, which turns echo off on the controlling terminal for
 * the object's lifetime and restores the saved settings in its destructor. ReadByte polls in
 * slices of kInputSliceMs, so the interrupted callback is checked at least that often while no
 * input arrives.
 */
#include "os/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace tarvok {

namespace {

// How long one wait for input lasts before the interrupt check comes round again.
constexpr int kInputSliceMs = 200;

}  // namespace

bool IsTerminal(int fd) {
    return ::isatty(fd) != 0;
}

bool NoColorRequested() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // Drops argv[0]: with argc 3 the vector holds argv[1] and argv[2], and with argc 0 it is
    // empty.
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

void UseUtf8Console() {}

int StandardOutputWriteError(int error) {
    return error;
}

ByteRead ReadByte(int fd, char* byte, bool (*interrupted)(), int* err) {
    for (;;) {
        if (interrupted()) {
            return ByteRead::Interrupted;
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kInputSliceMs);
        if (polled < 0 && errno != EINTR) {
            *err = errno;
            return ByteRead::Error;
        }
        // A timeout or an EINTR from poll goes back to the interrupt check.
        if (polled <= 0) {
            continue;
        }
        const ssize_t n = ::read(fd, byte, 1);
        if (n == 1) {
            return ByteRead::Byte;
        }
        if (n == 0) {
            return ByteRead::End;
        }
        if (errno != EINTR) {
            *err = errno;
            return ByteRead::Error;
        }
    }
}

struct QuietTerminal::Saved {
    termios settings{};
};

QuietTerminal::QuietTerminal() {
    fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ >= 0) {
        // When /dev/tty cannot be opened, in_ and out_ keep their initial values.
        in_ = out_ = fd_;
    }
    termios before{};
    if (::tcgetattr(in_, &before) == 0) {
        termios quiet = before;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        if (::tcsetattr(in_, TCSAFLUSH, &quiet) == 0) {
            // saved_ is set only when the change took effect, so the destructor restores only
            // settings this object altered.
            saved_ = std::make_unique<Saved>(Saved{before});
        }
    }
}

QuietTerminal::~QuietTerminal() {
    if (saved_ != nullptr) {
        ::tcsetattr(in_, TCSAFLUSH, &saved_->settings);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void QuietTerminal::say(const std::string& text) const {
    [[maybe_unused]] const ssize_t n = ::write(out_, text.data(), text.size());
}

}  // namespace tarvok
