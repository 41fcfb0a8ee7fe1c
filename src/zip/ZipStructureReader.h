#pragma once

// Reads the structure of Tarvok's own archives without libzip (see ZipWriter.h for why).

#include <cstdint>
#include <string_view>
#include <vector>

#include "os/FileIdentity.h"

namespace tarvok::zip {

// Where the one entry of an archive lies, once the end records, the central directory and the
// local header have been read and agree with each other.
struct EntryLocation {
    std::uint16_t method = 0;  // the ZIP method number, whatever it is
    std::uint64_t dataOffset = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    // A stored entry's data when the read of the archive's end already held all of it (a small
    // archive), so that it is not read again.
    std::vector<std::uint8_t> storedData;
};

enum class FindOutcome {
    Found,     // *entry is filled
    Other,     // not an archive this code reads (or a broken one): libzip decides
    Corrupt,   // the entry's local header or data contradicts its central directory record, or
               // an offset points outside the file
    ReadFail,  // the file could not be read; errno in *sysErrno
};

// Reads the structure of the archive open at fd (file: what fstat said of it) and looks for a
// single unencrypted entry named entryName without a data descriptor. Only a stored entry is
// then read here; the local header of any other is checked all the same, since libzip lets a
// disagreeing one pass.
FindOutcome FindEntry(int fd, const FileIdentity& file, std::string_view entryName,
                      EntryLocation* entry, int* sysErrno);

}  // namespace tarvok::zip
