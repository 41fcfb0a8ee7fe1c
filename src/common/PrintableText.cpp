#include "common/PrintableText.h"

#include <cstdio>

#include "common/Cp1252.h"

namespace tarvok {

std::string Printable(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t start = at;
        const auto cp = NextCodePoint(utf8, at);
        char buf[8];
        if (!cp) {
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(utf8[at]));
            out += buf;
            ++at;
        } else if (IsControlCharacter(*cp) || IsFormatCharacter(*cp)) {
            std::snprintf(buf, sizeof buf, *cp < 0x80 ? "\\x%02X" : "\\u%04X",
                          static_cast<unsigned>(*cp));
            out += buf;
        } else {
            out.append(utf8, start, at - start);
        }
    }
    return out;
}

}  // namespace tarvok
