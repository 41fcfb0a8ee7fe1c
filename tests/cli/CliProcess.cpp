/*
 * Starts tarvok-cli as a child process on POSIX, either on a pseudo-terminal from forkpty or with
 * standard input, output and error on separate pipes, and gathers what it writes into result_. The
 * constructor forks, writes the whole of stdinText, closes standard input, and keeps the reading
 * ends in outFd_ and errFd_. Pump polls those descriptors, appends what arrives to result_.out or
 * result_.err, and closes each one when it ends. WaitForOutput and Finish both drive Pump, and
 * Finish must come last: it reaps the child and sets pid_ to -1, so the destructor does not kill
 * and wait for it again.
 */
#include "CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tarvok::test {

namespace {

[[noreturn]] void ExecCli(const std::vector<std::string>& args, const std::string& cwd) {
    // Exit code 127, as for a failed exec. _exit leaves the forked copy of the test process
    // without running its exit handlers or flushing its stdio buffers.
    if (::chdir(cwd.c_str()) != 0) {
        ::_exit(127);
    }
    std::vector<char*> argv;
    std::string program = TARVOK_CLI;
    argv.push_back(program.data());
    // execv wants non-const char pointers, so the arguments are copied; the copies live until exec
    // replaces the process image.
    std::vector<std::string> copy = args;
    for (auto& a : copy) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // The test runner may ignore or block signals; the program must start as a shell starts it.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // Handlers set to SIG_IGN and the blocked-signal mask both survive exec, so each signal is
    // reset here before the program starts.
    for (const int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT}) {
        ::sigaction(s, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// The program may end without reading all of its input (a usage error does): writing the rest
// must fail with EPIPE, not kill the test process with SIGPIPE. The child gets the default back.
void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

// Stops without a report when write returns zero or an error, such as EPIPE after the child has
// closed its input. The rest of the text is then dropped.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& stdinText, Terminal terminal, Stdout stdoutTo) {
    if (terminal == Terminal::Yes) {
        int master = -1;
        // forkpty gives one master descriptor for both directions. errFd_ stays -1, so standard
        // error also reaches out, and Type writes to that same master.
        pid_ = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid_ < 0) {
            throw std::runtime_error("forkpty failed");
        }
        if (pid_ == 0) {
            ExecCli(args, cwd);
        }
        outFd_ = master;
        return;
    }
    int in[2], out[2] = {-1, -1}, err[2];
    // Writes to /dev/full fail with ENOSPC. out[0] stays -1, so Pump never reads standard output.
    if (stdoutTo == Stdout::DevFull) {
        out[1] = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else if (::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // out[1] < 0 also catches a failed open of /dev/full.
    if (out[1] < 0 || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (stdoutTo == Stdout::ClosedPipe) {
        // Closed before the fork, so no copy of the reading end exists anywhere.
        ::close(out[0]);
        out[0] = -1;
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    // The descriptors from dup2 are not close-on-exec, while the O_CLOEXEC originals close at
    // exec, so the program holds only descriptors 0 to 2 of these pipes.
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ExecCli(args, cwd);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its copies of the child's ends first. Otherwise its own copies of the
    // output write ends would keep Pump from ever seeing end of file. Closing in[1] after the
    // write gives the program end of input.
    IgnoreBrokenPipes();
    WriteAll(in[1], stdinText);
    ::close(in[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

// pid_ is still positive only when Finish never reaped the child.
CliProcess::~CliProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {outFd_, errFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Returns false only once both descriptors are closed. A timeout or a poll error returns true, so
// callers keep looping and check their own deadline.
bool CliProcess::Pump(int timeoutMs) {
    pollfd fds[2];
    nfds_t n = 0;
    for (const int fd : {outFd_, errFd_}) {
        if (fd >= 0) {
            fds[n++] = {fd, POLLIN, 0};
        }
    }
    if (n == 0) {
        return false;
    }
    if (::poll(fds, n, timeoutMs) <= 0) {
        return true;
    }
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        char buf[65536];
        // A read of zero or an error falls through to close the descriptor below.
        const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
        std::string& sink = fds[i].fd == outFd_ ? result_.out : result_.err;
        if (got > 0) {
            sink.append(buf, static_cast<std::size_t>(got));
            continue;
        }
        // End of a pipe, or EIO on a terminal whose last user has gone.
        ::close(fds[i].fd);
        (fds[i].fd == outFd_ ? outFd_ : errFd_) = -1;
    }
    return true;
}

bool CliProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (result_.out.find(text) == std::string::npos) {
        // The deadline is checked once per pass, and each pass waits at most 50 ms for output.
        if (std::chrono::steady_clock::now() > end || !Pump(50)) {
            return false;
        }
    }
    return true;
}

void CliProcess::Type(const std::string& text) {
    WriteAll(outFd_, text);
}

void CliProcess::Signal(int signo) {
    ::kill(pid_, signo);
}

CliResult CliProcess::Finish() {
    // A hung program must fail the test, not hang the suite.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Past two minutes SIGKILL is sent again each second until every pipe has closed, and Pump
    // then returns false.
    while (Pump(1000)) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid_, SIGKILL);
        }
    }
    int wstatus = 0;
    ::waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    // A child killed by SIGKILL, for example, gives -9.
    result_.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
    return result_;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& stdinText) {
    CliProcess p(args, cwd, stdinText);
    return p.Finish();
}

}  // namespace tarvok::test
