#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvok {

// Windows-1252, the code page in which every enciphered or stored text is one byte per
// character. The five codes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 controls of the same value, as Windows does, so every byte has exactly one character.

// Whether the byte is one of those five undefined codes.
constexpr bool IsUndefinedInCp1252(unsigned char byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// UTF-8 to Windows-1252 bytes; nullopt when the text is not valid UTF-8 or holds a character
// the code page cannot represent (never a look-alike).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// Windows-1252 bytes to UTF-8; every byte maps.
std::string Cp1252ToUtf8(std::string_view bytes);

// Decodes the UTF-8 sequence at text[i] and moves i past it; nullopt, with i unchanged, when the
// bytes there are not valid UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i);

// Number of characters of a UTF-8 text, or nullopt when it is not valid UTF-8.
std::optional<std::size_t> Utf8Length(std::string_view utf8);

// The code points of a UTF-8 text, or nullopt when it is not valid UTF-8 (overlong forms and
// surrogates included).
std::optional<std::u32string> Utf8CodePoints(std::string_view utf8);

}  // namespace tarvok
