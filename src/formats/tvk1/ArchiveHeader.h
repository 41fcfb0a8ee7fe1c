#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/FileFormat.h"
#include "formats/tvk1/FileHeader.h"
#include "zip/ZipArchive.h"

namespace tarvok::tvk1 {

// The start of a 1.0 archive: its entry open for reading, the header decoded from the entry's
// first bytes, and the payload bytes read along with it. The decryption run and `inspect` both
// read archives through this one reader.
struct ArchiveHeader {
    std::unique_ptr<zip::EntryReader> reader;  // positioned after payloadStart
    DecodedHeader decoded;
    std::vector<std::uint8_t> payloadStart;
    std::string problem;  // non-empty when the archive or its header cannot be read

    bool ok() const { return problem.empty(); }
    // The payload's size as the archive declares it.
    std::uint64_t payloadSize() const;
};

// Opens the archive at path and reads its header. consumed hears of every entry byte read.
ArchiveHeader ReadArchiveHeader(const std::string& path, const ConsumedBytes& consumed);
// The same for the archive open for reading at fd, which the result now owns.
ArchiveHeader ReadArchiveHeader(int fd, const ConsumedBytes& consumed);

}  // namespace tarvok::tvk1
