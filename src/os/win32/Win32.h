#pragma once

// What the Windows side of the OS layer shares: UTF-8 to UTF-16 at the API, error codes, and the
// C runtime's descriptors over the system's handles. Built on Windows only.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvok::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The path as the wide API takes it: absolute, and behind the "\\?\" prefix when it is too long
// for the plain form.
std::wstring ApiPath(std::string_view utf8Path);

// Error codes of the OS layer: errno where the system's error has one, so that the layers above
// tell "exists" and "missing" apart as on Linux; otherwise the system's own code above
// kSystemErrorBase, which no errno value reaches.
inline constexpr int kSystemErrorBase = 0x10000;
// Codes of the OS layer's own, below the system's.
inline constexpr int kNameSwapped = kSystemErrorBase - 1;
inline constexpr int kNameWindowsCannotHold = kSystemErrorBase - 2;
int ErrorCode(DWORD systemError);
int LastErrorCode();
// Sets errno too, for callers that read it after a failed call, as on Linux.
int SetErrnoFromLastError();

// A C runtime descriptor that owns the handle, or -1 (the handle then closed) with the error.
int DescriptorOf(HANDLE handle, int* err);
HANDLE HandleOf(int fd);

// What both the attributes and the identity of a file are read from.
struct FileFacts {
    DWORD attributes = 0;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint32_t links = 0;
};
std::optional<FileFacts> FactsOf(HANDLE handle);
// Through symbolic links unless `ofLink`; nullopt with the error code in *err.
std::optional<FileFacts> FactsOf(const std::string& path, bool ofLink, int* err);

// Left out as a search for ordinary files leaves it out (FileAttributes::isOrdinaryFile): the
// hidden or the system attribute.
inline bool IsHiddenOrSystem(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

// FILETIME ticks (100 ns since 1601) to and from nanoseconds since 1970.
std::int64_t UnixNsOfTicks(std::int64_t ticks);
std::int64_t TicksOfUnixNs(std::int64_t ns);

}  // namespace tarvok::win32
