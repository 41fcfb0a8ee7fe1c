#pragma once

#include <string>

namespace tarvok::cli {

struct InspectResult {
    std::string report;  // the readable fields, one per line, when error is empty
    std::string error;   // one line naming the cause when the file is not a readable archive
};

// Reads the header of a ".tvk" archive; no password is needed for the fields it shows.
InspectResult Inspect(const std::string& path);

// The local calendar date of a header's day count (days since 1899-12-30) as YYYY-MM-DD.
std::string IsoDateOf(double stampDate);

}  // namespace tarvok::cli
