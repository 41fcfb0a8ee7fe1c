#pragma once

// What `tarvok-cli inspect` prints: the header of an encrypted file of any format, read without
// a password.

#include <string>

namespace tarvok {

struct FileReport {
    std::string report;  // the readable fields, one per line, when error is empty
    std::string error;   // one line naming the cause when the file is not a readable one
};

// The report on the file at path. Its "File:" line shows shownPath: the path itself for a
// script, or the path with its control characters escaped for a terminal.
FileReport ReportOnFile(const std::string& path, const std::string& shownPath);

// One line of a report: the field's name, padded to a column, and its value.
std::string ReportField(const char* name, const std::string& value);

}  // namespace tarvok
