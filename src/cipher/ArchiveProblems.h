#pragma once

#include <string>

#include "cipher/ZipArchive.h"

namespace tarvok {

// What is wrong with an archive, in the words that follow its path in a log line or a message
// ("is not a ZIP archive", "is a corrupt archive (CRC mismatch)", ...).
std::string ArchiveOpenProblem(const zip::EntryReader::OpenResult& result);
std::string ArchiveReadProblem(const zip::EntryReader& reader);

}  // namespace tarvok
