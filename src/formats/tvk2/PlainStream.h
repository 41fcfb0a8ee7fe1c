#pragma once

// The start of the plaintext stream of a Tarvok 2 payload: name length (u16), name (UTF-8),
// modification time (i64, nanoseconds since 1970 UTC), all little-endian; the file's bytes follow.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok::tvk2 {

inline constexpr std::size_t kNameLengthBytes = 2;
inline constexpr std::size_t kModifiedTimeBytes = 8;

std::vector<std::uint8_t> EncodeStreamStart(std::string_view name, std::int64_t modifiedNs);

struct StreamStart {
    std::string name;
    std::int64_t modifiedNs = 0;
    std::size_t bytes = 0;  // how many bytes of the stream it took
};

// The stream's start from the first bytes of the stream; nullopt when they do not hold it.
std::optional<StreamStart> DecodeStreamStart(const std::uint8_t* data, std::size_t n);

}  // namespace tarvok::tvk2
