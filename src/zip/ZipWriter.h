#pragma once

// Tarvok's own code for its single-entry archives, which it writes (stored or deflated) and
// reads (stored) without libzip: libzip copies every byte through its own buffers, checksums
// it with zlib, and deflates with a strategy that ciphertext does not repay; together these
// cost more than the copy the file system needs. Inflating deflated entries and reading
// archives of other shapes stays with libzip (EntryReader.cpp).

#include <cstdint>
#include <string_view>

#include "zip/ZipArchive.h"

namespace tarvok::zip {

// Sizes and offsets at or above the threshold go into ZIP64 fields. Only tests lower it, to
// reach the ZIP64 layout without files of 4 GiB.
inline constexpr std::uint64_t kZip64Threshold = 0xFFFFFFFF;

// Writes the archive of WriteSingleEntryArchive through fd, its entry stored or deflated. The
// caller has checked the entry name; on failure the caller discards the file.
WriteResult WriteArchive(int fd, std::string_view entryName, std::uint64_t entrySize, Method method,
                         const Producer& producer, std::uint64_t zip64Threshold = kZip64Threshold);

}  // namespace tarvok::zip
