/*
 * Turns the OS layer's error codes into text: its own codes and sharing or lock violations get
 * fixed wording, codes at or above kSystemErrorBase go to the system's message table with the base
 * taken off, and all others are errno values read by strerror.
 */
#include "os/SystemError.h"

#include <cstring>

#include "os/win32/Win32.h"

namespace tarvok {

namespace {

std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text != nullptr ? text : L"", n);
    ::LocalFree(text);
    // Trailing line breaks, spaces and full stops are trimmed, so "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                             wide.back() == L'.')) {
        wide.pop_back();
    }
    // When FormatMessageW returns 0, or the message was only trimmed characters, the code number
    // stands instead, as in "system error 1234".
    if (wide.empty()) {
        return "system error " + std::to_string(code);
    }
    return win32::Narrow(wide);
}

}  // namespace

std::string SystemErrorText(int err) {
    using namespace win32;
    switch (err) {
        case kNameSwapped:
            return "the temporary file was replaced by another file";
        case kNameWindowsCannotHold:
            return "Windows cannot hold a file of that name";
        case kSystemErrorBase + ERROR_SHARING_VIOLATION:
        case kSystemErrorBase + ERROR_LOCK_VIOLATION:
            return "the file is in use by another program";
        default:
            break;
    }
    if (err >= kSystemErrorBase) {
        return SystemText(static_cast<DWORD>(err - kSystemErrorBase));
    }
    return std::strerror(err);
}

}  // namespace tarvok
