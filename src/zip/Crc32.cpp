/*
 * Continues a CRC-32 through libdeflate; with no bytes, crc comes back unchanged.
 */
#include "zip/Crc32.h"

#include <libdeflate.h>

namespace tarvok {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n) {
    return n == 0 ? crc : libdeflate_crc32(crc, data, n);
}

}  // namespace tarvok
