#pragma once

// What `tarvok-cli inspect` prints: the header of an encrypted file of any format, read without
// a password.

#include <string>

#include "formats/ReportFields.h"

namespace tarvok {

// The report on the file at path. Its "File:" line shows shownPath: the path itself for a
// script, or the path with its control characters escaped for a terminal.
FileReport ReportOnFile(const std::string& path, const std::string& shownPath);

}  // namespace tarvok
