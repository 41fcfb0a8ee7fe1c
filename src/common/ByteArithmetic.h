#pragma once

// Byte arithmetic modulo 256, the whole of the 1.0 cipher's mathematics.

#include <cstdint>

namespace tarvok {

constexpr std::uint8_t AddByte(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(a + b);
}
constexpr std::uint8_t SubByte(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(a - b);
}

}  // namespace tarvok
