#pragma once

#include <cstdint>
#include <string>

#include "zip/ZipArchive.h"

namespace tarvok::tvk1 {

// What is wrong with an archive, in the words that follow its path in a log line or a message
// ("is not a ZIP archive", "is a corrupt archive (CRC mismatch)", ...).
std::string ArchiveProblem(const zip::ReadProblem& problem);
std::string ArchiveOpenProblem(const zip::EntryReader::OpenResult& result);
std::string ArchiveReadProblem(const zip::EntryReader& reader);

// A header that is cut short or whose lengths do not add up.
std::string MalformedHeaderProblem();
// A stored name that would lead outside the output folder or is not a file name at all.
std::string UnsafeNameProblem();

// A ZIP compression method by its name ("stored", "deflated", "bzip2", ...), or "method N".
std::string CompressionMethodName(std::uint16_t method);

}  // namespace tarvok::tvk1
