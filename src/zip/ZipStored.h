#pragma once

// Tarvok's own code for its single-entry archives, which it writes (stored or deflated) and
// reads (stored) without libzip: libzip copies every byte through its own buffers, checksums
// it with zlib, and deflates with a strategy that ciphertext does not repay; together these
// cost more than the copy the file system needs. Inflating deflated entries and reading
// archives of other shapes stays with libzip (ZipArchive.cpp).

#include <cstdint>
#include <string>
#include <string_view>

#include "zip/ZipArchive.h"

namespace tarvok::zip::stored {

// Sizes and offsets at or above the threshold go into ZIP64 fields. Only tests lower it, to
// reach the ZIP64 layout without files of 4 GiB.
inline constexpr std::uint64_t kZip64Threshold = 0xFFFFFFFF;

// Writes the archive of WriteSingleEntryArchive through fd, its entry stored or deflated. The
// caller has checked the entry name; on failure the caller discards the file.
WriteResult Write(int fd, std::string_view entryName, std::uint64_t entrySize, Method method,
                  const Producer& producer, std::uint64_t zip64Threshold = kZip64Threshold);

// Where the one entry of an archive lies, once the end records, the central directory and the
// local header have been read and agree with each other.
struct Entry {
    std::uint16_t method = 0;  // the ZIP method number, whatever it is
    std::uint64_t dataOffset = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

enum class Probe {
    Found,     // *entry is filled
    Other,     // not an archive this code reads (or a broken one): libzip decides
    Corrupt,   // the entry's local header or data contradicts its central directory record, or
               // an offset points outside the file
    ReadFail,  // the file could not be read; errno in *sysErrno
};

// Reads the structure of the archive open at fd and looks for a single unencrypted entry named
// entryName without a data descriptor. Only a stored entry is then read here; the local header
// of any other is checked all the same, since libzip lets a disagreeing one pass.
Probe Find(int fd, std::string_view entryName, Entry* entry, int* sysErrno);

}  // namespace tarvok::zip::stored
