#pragma once

#include <string>

namespace tarvok::cli {

struct ArchiveReport {
    std::string report;  // the readable fields, one per line, when error is empty
    std::string error;   // one line naming the cause when the file is not a readable archive
};

// What `tarvok-cli inspect` prints: the header of a ".tvk" file of either format, read without
// a password. Its "File:" line shows shownPath: the path itself for a script, or the path with
// its control characters escaped for a terminal.
ArchiveReport ReportOnArchive(const std::string& path, const std::string& shownPath);

// The local calendar date of a header's day count (days since 1899-12-30) as YYYY-MM-DD.
std::string IsoDateOf(double stampDate);

}  // namespace tarvok::cli
