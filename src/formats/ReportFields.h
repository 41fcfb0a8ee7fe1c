#pragma once

// The lines of `tarvok-cli inspect`'s report, which every format's report is made of.

#include <string>

namespace tarvok {

struct FileReport {
    std::string report;  // the readable fields, one per line, when error is empty
    std::string error;   // one line naming the cause when the file is not a readable one
};

// One line of a report: the field's name, padded to a column, and its value.
std::string ReportField(const char* name, const std::string& value);

}  // namespace tarvok
