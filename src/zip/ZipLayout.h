#pragma once

// The records of a ZIP archive as Tarvok writes and reads them, and their little-endian fields.

#include <cstddef>
#include <cstdint>

namespace tarvok::zip::layout {

inline constexpr std::uint32_t kLocalSig = 0x04034b50;
inline constexpr std::uint32_t kCentralSig = 0x02014b50;
inline constexpr std::uint32_t kEndSig = 0x06054b50;
inline constexpr std::uint32_t kZip64EndSig = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
inline constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kUtf8Flag = 1 << 11;
// Encrypted, data descriptor, strong encryption, masked local header: none of them ours.
inline constexpr std::uint16_t kForeignFlags = 0x0001 | 0x0008 | 0x0040 | 0x2000;
inline constexpr std::uint16_t kMadeByUnix = 3 << 8;
inline constexpr std::size_t kLocalFixed = 30;
inline constexpr std::size_t kCentralFixed = 46;
inline constexpr std::size_t kEndFixed = 22;
inline constexpr std::size_t kZip64EndFixed = 56;
inline constexpr std::size_t kZip64LocatorBytes = 20;
inline constexpr std::size_t kLocalCrcAt = 14;
inline constexpr std::size_t kCentralCrcAt = 16;

inline void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

inline std::uint64_t Get(const std::uint8_t* p, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}
inline std::uint32_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get(p, 2));
}
inline std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get(p, 4));
}
inline std::uint64_t Get64(const std::uint8_t* p) {
    return Get(p, 8);
}

}  // namespace tarvok::zip::layout
