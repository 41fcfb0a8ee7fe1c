#pragma once

// Tests make archives at a path; Tarvok itself writes them only through the descriptor of a
// SafeOutput. These overloads do the same: a temporary file, then a rename, so a failed write
// leaves nothing at the path.

#include <cstdint>
#include <string>
#include <string_view>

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
