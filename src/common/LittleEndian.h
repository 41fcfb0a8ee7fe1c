#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvok {

// Integers as the ZIP container and both file formats store them: the given number of low
// bytes, lowest first, whatever the machine's own order.

inline void PutLittleEndian(std::uint8_t* at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value,
                               std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

inline std::uint64_t GetLittleEndian(const std::uint8_t* at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = (value << 8) | at[i];
    }
    return value;
}

}  // namespace tarvok
