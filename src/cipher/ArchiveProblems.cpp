/*
 * Turns the zip adapter's error codes and detail strings into the phrase that follows an archive's
 * path in a message. Both entry points share DetailProblem for corrupt archives and archives with
 * no specific code.
 */
#include "cipher/ArchiveProblems.h"

#include <cstring>
#include <string_view>

namespace tarvok {

namespace {

// The adapter describes a broken archive as "the archive is corrupt (why)" or "the archive ...".
std::string DetailProblem(const std::string& detail) {
    constexpr std::string_view kCorrupt = "the archive is corrupt";
    // A detail such as "the archive is corrupt (CRC mismatch)" becomes "is a corrupt archive (CRC
    // mismatch)", keeping the text after the prefix unchanged.
    if (detail.starts_with(kCorrupt)) {
        return "is a corrupt archive" + detail.substr(kCorrupt.size());
    }
    // An empty detail still reads as corruption, not as "cannot be used: ".
    return detail.empty() ? std::string("is a corrupt archive") : "cannot be used: " + detail;
}

}  // namespace

std::string ArchiveOpenProblem(const zip::EntryReader::OpenResult& r) {
    switch (r.error) {
        case zip::ReadError::CannotOpen:
            // strerror turns the saved system error code into its text.
            return std::string("cannot be read: ") + std::strerror(r.sysErrno);
        case zip::ReadError::NotZip:
            return "is not a ZIP archive";
        case zip::ReadError::MissingEntry:
            return "does not hold an encrypted file (no entry " + std::string(zip::kEntryName) +
                   ")";
        // Corrupt and None fall through, so the detail text picks the wording.
        case zip::ReadError::Corrupt:
        case zip::ReadError::None:
            break;
    }
    return DetailProblem(r.detail);
}

std::string ArchiveReadProblem(const zip::EntryReader& reader) {
    return DetailProblem(reader.detail());
}

}  // namespace tarvok
