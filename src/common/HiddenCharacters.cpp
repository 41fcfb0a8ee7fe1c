#include "common/HiddenCharacters.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvok {

namespace {

// Every code point of general category Cf in Unicode 15.0, as Debian's unicode-data package
// (15.0.0-1, /usr/share/unicode/UnicodeData.txt) lists them: 170 code points, first and last of
// each run. U+2065 between the isolates is unassigned, not Cf.
constexpr std::array<std::pair<char32_t, char32_t>, 21> kFormatRanges = {{
    {0x00AD, 0x00AD},    // soft hyphen
    {0x0600, 0x0605},    // Arabic number signs
    {0x061C, 0x061C},    // Arabic letter mark
    {0x06DD, 0x06DD},    // Arabic end of ayah
    {0x070F, 0x070F},    // Syriac abbreviation mark
    {0x0890, 0x0891},    // Arabic pound and piastre marks above
    {0x08E2, 0x08E2},    // Arabic disputed end of ayah
    {0x180E, 0x180E},    // Mongolian vowel separator
    {0x200B, 0x200F},    // zero-width characters, left-to-right and right-to-left marks
    {0x202A, 0x202E},    // bidirectional embeddings and overrides
    {0x2060, 0x2064},    // word joiner, invisible operators
    {0x2066, 0x206F},    // bidirectional isolates, deprecated format characters
    {0xFEFF, 0xFEFF},    // zero-width no-break space, the byte order mark
    {0xFFF9, 0xFFFB},    // interlinear annotation
    {0x110BD, 0x110BD},  // Kaithi number sign
    {0x110CD, 0x110CD},  // Kaithi number sign above
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0001, 0xE0001},  // language tag
    {0xE0020, 0xE007F},  // tag characters
}};

bool IsFormatCharacter(char32_t cp) {
    const auto after = std::upper_bound(
        kFormatRanges.begin(), kFormatRanges.end(), cp,
        [](char32_t value, const std::pair<char32_t, char32_t>& r) { return value < r.first; });
    return after != kFormatRanges.begin() && cp <= std::prev(after)->second;
}

}  // namespace

HiddenCharacter HiddenCharacterOf(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
        return HiddenCharacter::Control;
    }
    return IsFormatCharacter(cp) ? HiddenCharacter::Format : HiddenCharacter::None;
}

}  // namespace tarvok
