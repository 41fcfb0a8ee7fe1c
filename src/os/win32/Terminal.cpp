#include "os/Terminal.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "os/FileIo.h"
#include "os/win32/Win32.h"

namespace tarvok {

namespace {

// How long one wait for input lasts before the interrupt check comes round again.
constexpr DWORD kInputSliceMs = 200;
// A pipe cannot be waited on: it is looked at this often while it holds nothing.
constexpr DWORD kPipeSliceMs = 20;
// Ctrl-C ends a console read before its handler, on a thread of its own, has raised the flag.
constexpr int kInterruptLagSlices = 10;
// What Ctrl-Z gives in a console line: the end of the input, as Ctrl-D on a terminal.
constexpr wchar_t kConsoleEnd = 0x1A;

bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    return ::GetConsoleMode(h, &mode) != 0;
}

// UTF-8 bytes of the console's last character not yet handed out: a console gives UTF-16.
std::string consolePending;

ByteRead ReadConsoleByte(HANDLE h, char* byte, bool (*interrupted)(), int* err) {
    while (consolePending.empty()) {
        if (interrupted()) {
            return ByteRead::Interrupted;
        }
        if (::WaitForSingleObject(h, kInputSliceMs) == WAIT_TIMEOUT) {
            continue;
        }
        wchar_t units[2] = {};
        DWORD n = 0;
        if (!::ReadConsoleW(h, units, 1, &n, nullptr) || n == 0) {
            for (int i = 0; i < kInterruptLagSlices && !interrupted(); ++i) {
                ::Sleep(kPipeSliceMs);
            }
            if (interrupted()) {
                return ByteRead::Interrupted;
            }
            *err = EIO;
            return n == 0 ? ByteRead::End : ByteRead::Error;
        }
        if (units[0] == kConsoleEnd) {
            return ByteRead::End;
        }
        // A character beyond the first plane comes as two units.
        if (units[0] >= 0xD800 && units[0] <= 0xDBFF &&
            ::ReadConsoleW(h, units + 1, 1, &n, nullptr) && n == 1) {
            consolePending = win32::Narrow(std::wstring_view(units, 2));
        } else {
            consolePending = win32::Narrow(std::wstring_view(units, 1));
        }
    }
    *byte = consolePending.front();
    consolePending.erase(0, 1);
    return ByteRead::Byte;
}

// Whether a byte waits in the pipe, looked at between interrupt checks. Some pipes cannot be
// looked into (under Wine, one that comes from the Linux side): those are read with a plain
// blocking read, which an interrupt does not end before the byte or the end arrives. Byte: read
// now.
ByteRead WaitForPipeByte(HANDLE h, bool (*interrupted)()) {
    for (;;) {
        if (interrupted()) {
            return ByteRead::Interrupted;
        }
        DWORD available = 0;
        if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) {
            return ::GetLastError() == ERROR_BROKEN_PIPE ? ByteRead::End : ByteRead::Byte;
        }
        if (available > 0) {
            return ByteRead::Byte;
        }
        ::Sleep(kPipeSliceMs);
    }
}

ByteRead ReadPipeByte(HANDLE h, char* byte, bool (*interrupted)(), int* err) {
    if (const ByteRead waited = WaitForPipeByte(h, interrupted); waited != ByteRead::Byte) {
        return waited;
    }
    DWORD n = 0;
    if (!::ReadFile(h, byte, 1, &n, nullptr)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) {
            return ByteRead::End;
        }
        *err = win32::LastErrorCode();
        return ByteRead::Error;
    }
    return n == 1 ? ByteRead::Byte : ByteRead::End;
}

UINT outputCodePageBefore = 0;

void RestoreOutputCodePage() {
    ::SetConsoleOutputCP(outputCodePageBefore);
}

}  // namespace

bool IsTerminal(int fd) {
    return IsConsole(win32::HandleOf(fd));
}

bool NoColorRequested() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(win32::Narrow(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

void UseUtf8Console() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // The code page belongs to the console, which outlives the program: it is put back.
    outputCodePageBefore = ::GetConsoleOutputCP();
    if (outputCodePageBefore != 0 && outputCodePageBefore != CP_UTF8 &&
        ::SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(RestoreOutputCodePage);
    }
}

int StandardOutputWriteError(int error) {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const bool toPipe = out != INVALID_HANDLE_VALUE && ::GetFileType(out) == FILE_TYPE_PIPE;
    return error == EINVAL && toPipe ? EPIPE : error;
}

ByteRead ReadByte(int fd, char* byte, bool (*interrupted)(), int* err) {
    const HANDLE h = win32::HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        *err = EBADF;
        return ByteRead::Error;
    }
    if (IsConsole(h)) {
        return ReadConsoleByte(h, byte, interrupted, err);
    }
    if (::GetFileType(h) == FILE_TYPE_PIPE) {
        return ReadPipeByte(h, byte, interrupted, err);
    }
    if (interrupted()) {
        return ByteRead::Interrupted;
    }
    DWORD n = 0;
    if (!::ReadFile(h, byte, 1, &n, nullptr)) {
        *err = win32::LastErrorCode();
        return ByteRead::Error;
    }
    return n == 1 ? ByteRead::Byte : ByteRead::End;
}

struct QuietTerminal::Saved {
    DWORD mode = 0;
};

namespace {

HANDLE OpenConsole(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

QuietTerminal::QuietTerminal() {
    // The console itself, also when standard input and error are redirected; without one, the
    // standard descriptors.
    const HANDLE in = OpenConsole(L"CONIN$");
    const HANDLE out = OpenConsole(L"CONOUT$");
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE) {
        int err = 0;
        const int inFd = win32::DescriptorOf(in, &err);
        const int outFd = inFd >= 0 ? win32::DescriptorOf(out, &err) : -1;
        if (inFd < 0) {
            ::CloseHandle(out);
        } else if (outFd < 0) {
            ::_close(inFd);
        } else {
            fd_ = in_ = inFd;
            out_ = outFd;
        }
    } else {
        for (const HANDLE h : {in, out}) {
            if (h != INVALID_HANDLE_VALUE) {
                ::CloseHandle(h);
            }
        }
    }
    const HANDLE input = win32::HandleOf(in_);
    DWORD before = 0;
    if (::GetConsoleMode(input, &before)) {
        const DWORD quiet = (before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                            ENABLE_PROCESSED_INPUT;
        if (::SetConsoleMode(input, quiet)) {
            saved_ = std::make_unique<Saved>(Saved{before});
        }
    }
}

QuietTerminal::~QuietTerminal() {
    if (saved_ != nullptr) {
        ::SetConsoleMode(win32::HandleOf(in_), saved_->mode);
    }
    if (fd_ >= 0) {
        ::_close(fd_);
        if (out_ != kStandardError) {
            ::_close(out_);
        }
    }
}

void QuietTerminal::say(const std::string& text) const {
    const HANDLE h = win32::HandleOf(out_);
    if (IsConsole(h)) {
        const std::wstring wide = win32::Widen(text);
        DWORD n = 0;
        ::WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &n, nullptr);
        return;
    }
    DWORD n = 0;
    ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

}  // namespace tarvok
