#pragma once

#include <cstdint>
#include <string>

#include "zip/ZipArchive.h"

namespace tarvok {

// What is wrong with an archive, in the words that follow its path in a log line or a message
// ("is not a ZIP archive", "is a corrupt archive (CRC mismatch)", ...).
std::string ArchiveProblem(const zip::ReadProblem& problem);
std::string ArchiveOpenProblem(const zip::EntryReader::OpenResult& result);
std::string ArchiveReadProblem(const zip::EntryReader& reader);

// A ZIP compression method by its name ("stored", "deflated", "bzip2", ...), or "method N".
std::string CompressionMethodName(std::uint16_t method);

}  // namespace tarvok
