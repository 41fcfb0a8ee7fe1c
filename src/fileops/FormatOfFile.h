#pragma once

#include <memory>
#include <string>

#include "fileops/Session.h"
#include "formats/FileFormat.h"

namespace tarvok {

// The format a new encrypted file is written in, with the run's keys and options.
std::unique_ptr<FileFormat> FormatForWriting(Session& s);

// The format an encrypted file is read with, told by its first bytes; a file of neither format
// gets one whose open() says it is not a Tarvok file.
std::unique_ptr<FileFormat> FormatForReading(Session& s, const std::string& path);

}  // namespace tarvok
