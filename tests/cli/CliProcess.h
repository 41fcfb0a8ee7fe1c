#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvok::test {

// What a finished tarvok-cli left: its exit status (the negated signal number when a signal
// killed it) and everything it wrote.
struct CliResult {
    int status = 0;
    std::string out;
    std::string err;
};

// tarvok-cli running as a child process in a folder of its own, as a user or a script runs it.
class CliProcess {
public:
    enum class Terminal { No, Yes };
    // Where standard output goes without a terminal: a pipe read into out, /dev/full, or a pipe
    // whose reading end is closed before the program starts. Windows has pipes only, and no
    // pseudo-terminal the runner could drive: the tests that need those are POSIX only.
    enum class Stdout { Pipe, DevFull, ClosedPipe };

    // With Terminal::No, stdin is a pipe that delivers stdinText and then ends; stdout and stderr
    // are separate pipes. With Terminal::Yes all three are one pseudo-terminal, which is also
    // the controlling terminal, and everything the program writes lands in out.
    CliProcess(const std::vector<std::string>& args, const std::string& cwd,
               const std::string& stdinText = {}, Terminal terminal = Terminal::No,
               Stdout stdoutTo = Stdout::Pipe);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Reads until out contains text; false on timeout or when the program has ended first.
    bool WaitForOutput(const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));
#ifndef _WIN32
    // Types on the terminal.
    void Type(const std::string& text);
    void Signal(int signo);
#endif
    CliResult Finish();
    int pid() const {
        return pid_;
    }

private:
#ifdef _WIN32
    struct Child;  // the process's handle and the threads that feed and read its pipes
    std::unique_ptr<Child> child_;
#else
    bool Pump(int timeoutMs);

    int outFd_ = -1;
    int errFd_ = -1;
#endif
    int pid_ = -1;
    CliResult result_;
};

// Runs tarvok-cli to its end.
CliResult RunCli(const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& stdinText = {});

}  // namespace tarvok::test
