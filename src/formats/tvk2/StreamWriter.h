#pragma once

// The writing half of Tarvok 2's sealed stream: a key and a descriptor in, the file's bytes out.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/FileFormat.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Keys.h"

namespace tarvok::tvk2 {

// Writes through fd the file's header bytes, then the plaintext stream (its start, then the
// source's bytes) sealed under payloadKey in chunks of chunkBytes, the last one marked so once
// the source confirms it ends there.
WriteOutcome WriteSealedStream(int fd, const HeaderBytes& header, const Key& payloadKey,
                               std::size_t chunkBytes, const std::vector<std::uint8_t>& start,
                               PlainSource& plain);

}  // namespace tarvok::tvk2
