#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/FrontEnd.h"
#include "formats/tvk1/KeyMaterial.h"

namespace tarvok::tvk1 {

// The record at the start of the archive's entry. Text fields hold Windows-1252 bytes; each is
// stored as a 16-bit little-endian length followed by its bytes.
struct FileHeader {
    std::string EncryptedPassword;
    std::string SourceName;
    std::string VersionText;
    std::string EncryptedVersionKey;
    std::string SpareText;
    double StampDate = 0;  // days since 1899-12-30
    std::string EncryptedCheck;

    friend bool operator==(const FileHeader&, const FileHeader&) = default;
};

inline constexpr std::size_t kHeaderFixedBytes = 66;  // everything but the password and name
inline constexpr std::size_t kCheckTextLen = CheckText.size();
inline constexpr std::size_t kMaxSourceNameLen = 60;
inline constexpr std::string_view kHeaderVersionText = "0.1";
// No header can be longer: six 16-bit-length texts and the date.
inline constexpr std::size_t kMaxHeaderBytes = 6 * (2 + 65535) + 8;

// The header Tarvok writes for a file with the given stored name (Windows-1252 bytes), at the
// given moment, with the keys' current password.
FileHeader MakeHeader(const KeyMaterial& keys, std::string_view sourceName,
                      WallClock::time_point t);

// The day count of the local date of t since 1899-12-30, with no time of day.
double StampDateOf(WallClock::time_point t);

std::vector<std::uint8_t> EncodeHeader(const FileHeader& header);

enum class HeaderError {
    None,
    Truncated,  // the data ends inside the header
    FieldSize,  // the check text is not 32 bytes long, or a text field exceeds its limit
};

struct DecodedHeader {
    FileHeader header;
    std::size_t size = 0;  // bytes taken by the header; the payload starts here
    HeaderError error = HeaderError::None;
};

// Decodes a header from the start of data. Every length is checked against the bytes that are
// there, so a short or malformed header is an error, never a read past the data.
DecodedHeader DecodeHeader(std::span<const std::uint8_t> data);

// Whether the file was written with exactly the keys' password: the stored check text deciphers
// to CheckText and the stored password is the same, length and bytes.
bool PasswordMatches(const FileHeader& header, const KeyMaterial& keys);

}  // namespace tarvok::tvk1
