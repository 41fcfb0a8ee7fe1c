// The Windows side of CliProcess: CreateProcessW with three anonymous pipes. Anonymous pipes
// cannot be polled, so a thread feeds standard input and one reads each output.
#include <windows.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "CliProcess.h"
#include "support/Platform.h"

namespace tarvok::test {

namespace {

constexpr DWORD kReadChunk = 65536;

std::wstring Wide(const std::string& utf8) {
    return PathOf(utf8).wstring();
}

// One argument as the C runtime's command-line parser reads it back: in quotes, with the
// backslashes before a quote (and before the closing quote) doubled.
std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, L'\\');
    out.push_back(L'"');
    return out;
}

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// A pipe with one end for the child (its reading end when childReads) and one for the test;
// only the child's end is inherited.
Pipe InheritablePipe(bool childReads) {
    // Both ends start inheritable; the test's end is then made non-inheritable. Otherwise the
    // child would hold its own stdin writer, or an output reader, and the pipe would never report
    // its end.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Pipe p;
    if (!::CreatePipe(&p.read, &p.write, &inherit, 0)) {
        throw std::runtime_error("CreatePipe failed");
    }
    ::SetHandleInformation(childReads ? p.write : p.read, HANDLE_FLAG_INHERIT, 0);
    return p;
}

void CloseIfOpen(HANDLE& h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
    }
    h = nullptr;
}

}  // namespace

// readersRunning counts the output reader threads still running, guarded by lock. changed is
// notified on each append and on each reader's end, and WaitForOutput and Finish wait on it.
struct CliProcess::Child {
    PROCESS_INFORMATION info{};
    std::thread feeder;
    std::thread outReader;
    std::thread errReader;
    std::mutex lock;
    std::condition_variable changed;
    int readersRunning = 0;

    // Appends under lock, since the test thread reads the same result_ strings in WaitForOutput.
    // The thread closes its own handle once the pipe ends.
    void Read(HANDLE from, std::string* sink) {
        char buf[kReadChunk];
        DWORD got = 0;
        while (::ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0) {
            const std::lock_guard<std::mutex> hold(lock);
            sink->append(buf, got);
            changed.notify_all();
        }
        ::CloseHandle(from);
        const std::lock_guard<std::mutex> hold(lock);
        --readersRunning;
        changed.notify_all();
    }

    void JoinAll() {
        for (std::thread* t : {&feeder, &outReader, &errReader}) {
            if (t->joinable()) {
                t->join();
            }
        }
    }
};

CliProcess::CliProcess(const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& stdinText, Terminal terminal, Stdout stdoutTo)
    : child_(std::make_unique<Child>()) {
    // Both options are refused before any pipe or process is made.
    if (terminal == Terminal::Yes || stdoutTo == Stdout::DevFull) {
        throw std::runtime_error("no pseudo-terminal and no /dev/full on Windows");
    }
    const std::filesystem::path program = std::filesystem::absolute(PathOf(TARVOK_CLI));
    std::wstring commandLine = Quoted(program.wstring());
    for (const auto& a : args) {
        commandLine += L" " + Quoted(Wide(a));
    }

    Pipe in = InheritablePipe(true);
    Pipe out = InheritablePipe(false);
    Pipe err = InheritablePipe(false);
    // With no reading end left, the program's writes to standard output fail.
    if (stdoutTo == Stdout::ClosedPipe) {
        CloseIfOpen(out.read);  // before the start, so no reader exists anywhere
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read;
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    const std::wstring folder = Wide(cwd);
    const BOOL started =
        ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         folder.c_str(), &startup, &child_->info);
    // The child's ends are closed on both the success and the failure path. Once the child exits,
    // the reader threads then see their pipes end.
    CloseIfOpen(in.read);
    CloseIfOpen(out.write);
    CloseIfOpen(err.write);
    if (!started) {
        CloseIfOpen(in.write);
        CloseIfOpen(out.read);
        CloseIfOpen(err.read);
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(::GetLastError()));
    }
    pid_ = static_cast<int>(child_->info.dwProcessId);

    // The program may end without reading all of its input: the write then fails, and the
    // feeder ends.
    child_->feeder = std::thread([text = stdinText, to = in.write] {
        // The thread owns a copy of the text, so a large input cannot block the constructor while
        // the child fills its output pipes. Closing the handle gives the program end of input.
        DWORD done = 0;
        std::size_t at = 0;
        while (at < text.size() &&
               ::WriteFile(to, text.data() + at, static_cast<DWORD>(text.size() - at), &done,
                           nullptr)) {
            at += done;
        }
        ::CloseHandle(to);
    });
    Child& c = *child_;
    // out.read is null with Stdout::ClosedPipe, so no reader thread is started or counted for it.
    if (out.read != nullptr) {
        ++c.readersRunning;
        // The sinks point into result_, which stays in place because CliProcess cannot be copied.
        c.outReader = std::thread([&c, h = out.read, sink = &result_.out] { c.Read(h, sink); });
    }
    ++c.readersRunning;
    c.errReader = std::thread([&c, h = err.read, sink = &result_.err] { c.Read(h, sink); });
}

// Finish nulls hProcess through CloseIfOpen, so only an unfinished child is terminated here,
// before the threads are joined.
CliProcess::~CliProcess() {
    if (child_->info.hProcess != nullptr) {
        ::TerminateProcess(child_->info.hProcess, 1);
        ::WaitForSingleObject(child_->info.hProcess, INFINITE);
    }
    child_->JoinAll();
    CloseIfOpen(child_->info.hProcess);
    CloseIfOpen(child_->info.hThread);
}

bool CliProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(child_->lock);
    // The wait also ends when every reader has finished, but true is returned only if the text was
    // found.
    return child_->changed.wait_for(hold, timeout, [&] {
        return result_.out.find(text) != std::string::npos || child_->readersRunning == 0;
    }) && result_.out.find(text) != std::string::npos;
}

CliResult CliProcess::Finish() {
    // A hung program must fail the test, not hang the suite.
    {
        std::unique_lock<std::mutex> hold(child_->lock);
        // Waits until every output pipe has ended. Past two minutes the process is terminated with
        // exit code 1, which ends its pipes.
        if (!child_->changed.wait_for(hold, std::chrono::minutes(2),
                                      [&] { return child_->readersRunning == 0; })) {
            ::TerminateProcess(child_->info.hProcess, 1);
        }
    }
    child_->JoinAll();
    ::WaitForSingleObject(child_->info.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(child_->info.hProcess, &code);
    CloseIfOpen(child_->info.hProcess);
    CloseIfOpen(child_->info.hThread);
    pid_ = -1;
    // The exit code is used as is, with no negated signal numbers; a terminated run reports 1.
    result_.status = static_cast<int>(code);
    return result_;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& stdinText) {
    CliProcess p(args, cwd, stdinText);
    return p.Finish();
}

}  // namespace tarvok::test
