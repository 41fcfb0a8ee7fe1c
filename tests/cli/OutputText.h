#pragma once

// Reading what tarvok-cli printed.

#include <string>
#include <vector>

namespace tarvok::test {

// The lines of a text, without their line feeds (a last line without one included).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// What an encryption in format 1 says once on standard error, --quiet or not.
inline const std::string kFormatOneNote =
    "tarvok-cli: format 1 (Tarvok 1.0) hides files from casual eyes only: it does not stand "
    "against anyone who sets out to read them; leave out --format 1 for Tarvok 2";

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace tarvok::test
