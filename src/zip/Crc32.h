#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvok {

// CRC-32 as ZIP uses it (the IEEE polynomial), continued from crc; start with 0. libdeflate's
// folding implementation runs at memory speed, where zlib's costs about as much as a copy.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n);

}  // namespace tarvok
