#pragma once

// Tests make archives at a path; Tarvok itself writes them only through the descriptor of a
// SafeOutput. These overloads do the same: a temporary file, then a rename, so a failed write
// leaves nothing at the path.

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "formats/tvk1/KeyMaterial.h"
#include "os/LocalTime.h"
#include "zip/ZipArchive.h"
#include "zip/ZipWriter.h"

namespace tarvok::zip {

WriteResult WriteSingleEntryArchive(const std::string& path, std::string_view entryName,
                                    std::uint64_t entrySize, Method method,
                                    const Producer& producer);

WriteResult WriteArchive(const std::string& path, std::string_view entryName,
                         std::uint64_t entrySize, Method method, const Producer& producer,
                         std::uint64_t zip64Threshold = kZip64Threshold);

}  // namespace tarvok::zip

namespace tarvok::test {

// A stored archive at path holding entry under name.
void WriteStoredArchive(const std::string& path, const std::vector<std::uint8_t>& entry,
                        std::string_view name = zip::kEntryName);

// A well-formed 1.0 entry for the password in keys: the header with storedName (Windows-1252
// bytes, not checked) and stamp, then payload enciphered.
std::vector<std::uint8_t> Tvk1Entry(const tvk1::KeyMaterial& keys, const std::string& storedName,
                                    std::vector<std::uint8_t> payload, WallClock::time_point stamp);

}  // namespace tarvok::test
