/*
 * Walks UTF-8 text one code point at a time and copies it, turning into visible escapes the
 * characters its reader must not get raw. MustEscape decides by the character's class and the
 * reader, and the two Append helpers choose the escape's form.
 */
#include "common/PrintableText.h"

#include <cstdio>

#include "common/Cp1252.h"
#include "common/HiddenCharacters.h"

namespace tarvok {

namespace {

bool MustEscape(HiddenCharacter hidden, TextReader reader) {
    switch (hidden) {
        case HiddenCharacter::Control:
            return true;
        case HiddenCharacter::Format:
            return reader == TextReader::Terminal;
        case HiddenCharacter::None:
            break;
    }
    return false;
}

void AppendByteEscape(std::string& out, unsigned char byte) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", byte);
    out += buf;
}

void AppendEscape(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        AppendByteEscape(out, static_cast<unsigned char>(cp));
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
    out += buf;
}

}  // namespace

std::string Escaped(std::string_view utf8, TextReader reader) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t start = at;
        const auto cp = NextCodePoint(utf8, at);
        // A byte that does not decode is handled alone: escaped on a terminal, copied raw on a
        // stream, and the walk then steps past just that one byte.
        if (!cp) {
            // A byte that is not UTF-8 is never below 0x80, so never a control character.
            if (reader == TextReader::Terminal) {
                AppendByteEscape(out, static_cast<unsigned char>(utf8[at]));
            } else {
                out += utf8[at];
            }
            ++at;
        } else if (MustEscape(HiddenCharacterOf(*cp), reader)) {
            AppendEscape(out, *cp);
        } else {
            out.append(utf8, start, at - start);
        }
    }
    return out;
}

}  // namespace tarvok
