#pragma once

// The common routines every part of Tarvok relies on.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/FrontEnd.h"

namespace tarvok {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

constexpr std::uint8_t AddByte(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(a + b);
}
constexpr std::uint8_t SubByte(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(a - b);
}

// Everything after the last separator (the whole path when there is none).
std::string FileNameOf(std::string_view path, char separator = kPathSeparator);
// Everything up to and including the last separator (empty when there is none).
std::string FolderOf(std::string_view path, char separator = kPathSeparator);

// Seconds since local midnight, 0 to 86,399.
std::int32_t SecondsOfDay(WallClock::time_point t);

// Waits while pumping the front end's events. Requests above 180 seconds return at once.
// Measured on the wall clock's time points rather than the time of day, so a wait that
// spans midnight still ends.
void WaitSeconds(FrontEnd& ui, std::int32_t seconds);

// Shows the trapped-error report. The caller then ends its work and returns a fatal outcome;
// the front end ends the program once the report has been dismissed.
void FatalError(FrontEnd& ui, std::string_view detail);

enum class DeleteResult {
    Deleted,
    Refused,  // missing, hidden or read-only: a message has been shown
    Failed,   // the file system refused the deletion itself (errno kept in lastErrno)
};
// Whether DeleteChecked would delete the path: an ordinary file that is not read-only. Shows
// DeleteChecked's message when not.
bool DeletionAllowed(FrontEnd& ui, const std::string& path);

// Deletes an ordinary file, refusing missing, hidden and read-only ones with a message.
DeleteResult DeleteChecked(FrontEnd& ui, const std::string& path, int* lastErrno = nullptr);

}  // namespace tarvok
