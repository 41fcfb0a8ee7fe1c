#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/FrontEnd.h"

namespace tarvok {

// The time of day in the system's time format (strftime's %X under the user's locale).
std::string TimeText(WallClock::time_point t);
// The date in the system's short date format (strftime's %x).
std::string ShortDateText(WallClock::time_point t);

// The entry forms of the activity log.
std::string RunBoundaryEntry(WallClock::time_point t, std::string_view text);  // "Time: t - text"
std::string FileEntry(WallClock::time_point t, std::string_view text);         // "t: text"

// AggiungiLog: appends one entry, unchanged.
void AggiungiLog(FrontEnd& ui, const std::string& entry);

// The saved log: a header line with the date, one line per entry (its control characters
// escaped, so that a name cannot add lines), CR LF after every line.
std::string SavedLogText(WallClock::time_point t, const std::vector<std::string>& entries);

struct SaveLogResult {
    bool ok = false;
    std::string error;  // a plain sentence naming the file and the cause when !ok
};
// Writes the saved log to path, replacing an existing file only once the new one is complete.
SaveLogResult WriteLogFile(const std::string& path, WallClock::time_point t,
                           const std::vector<std::string>& entries);

}  // namespace tarvok
