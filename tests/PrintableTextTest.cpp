#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "common/HiddenCharacters.h"
#include "common/PrintableText.h"

namespace tarvok {
namespace {

// Debian's unicode-data package (scripts/install-deps.sh installs it).
constexpr const char* kUnicodeData = "/usr/share/unicode/UnicodeData.txt";

// The code points of one general category, as UnicodeData.txt lists them. The ranges it gives
// as "First"/"Last" pairs are letters and private use, never Cc or Cf.
std::set<char32_t> CodePointsOfCategory(std::istream& data, const std::string& category) {
    std::set<char32_t> found;
    std::string line;
    while (std::getline(data, line)) {
        std::istringstream fields(line);
        std::string code, name, cat;
        std::getline(fields, code, ';');
        std::getline(fields, name, ';');
        std::getline(fields, cat, ';');
        if (cat == category) {
            found.insert(static_cast<char32_t>(std::stoul(code, nullptr, 16)));
        }
    }
    return found;
}

// A table typed by hand against the Unicode data: every Cc and every Cf code point, and nothing
// else, is hidden. Where the Unicode data is newer and adds a format character, this says so.
TEST(HiddenCharacters, AreExactlyUnicodesControlAndFormatCategories) {
    std::ifstream data(kUnicodeData);
    if (!data) {
        GTEST_SKIP() << kUnicodeData << " is missing (Debian's unicode-data)";
    }
    const std::set<char32_t> format = CodePointsOfCategory(data, "Cf");
    data.clear();
    data.seekg(0);
    const std::set<char32_t> control = CodePointsOfCategory(data, "Cc");
    ASSERT_EQ(control.size(), 65u);
    ASSERT_GE(format.size(), 170u);
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const HiddenCharacter expected = control.contains(cp)  ? HiddenCharacter::Control
                                         : format.contains(cp) ? HiddenCharacter::Format
                                                               : HiddenCharacter::None;
        ASSERT_EQ(HiddenCharacterOf(cp), expected) << std::hex << "U+" << static_cast<unsigned>(cp);
    }
}

// Control characters are escaped for every reader; format characters and bytes that are not
// UTF-8 only for a terminal, a stream getting them byte for byte.
TEST(PrintableText, ControlsAreEscapedEverywhereTheRestOnATerminalOnly) {
    struct Case {
        const char* why;
        std::string text;
        std::string onStream;
        std::string onTerminal;
    } cases[] = {
        {"a line feed would forge a log line", "a.tvk\n10:00:00: b.tvk Decrypted in b",
         "a.tvk\\x0A10:00:00: b.tvk Decrypted in b", "a.tvk\\x0A10:00:00: b.tvk Decrypted in b"},
        {"carriage return, escape, delete", "a\rb\033[2J\x7F", "a\\x0Db\\x1B[2J\\x7F",
         "a\\x0Db\\x1B[2J\\x7F"},
        {"C1: next line, string terminator",
         "a\xC2\x85"
         "b\xC2\x9C",
         "a\\u0085b\\u009C", "a\\u0085b\\u009C"},
        {"a bidirectional override", "report\xE2\x80\xAEtxt.exe", "report\xE2\x80\xAEtxt.exe",
         "report\\u202Etxt.exe"},
        {"Arabic letter mark, annotation anchor",
         "a\xD8\x9C"
         "b\xEF\xBF\xB9",
         "a\xD8\x9C"
         "b\xEF\xBF\xB9",
         "a\\u061Cb\\uFFF9"},
        {"a tag character", "flag\xF3\xA0\x81\x81", "flag\xF3\xA0\x81\x81", "flag\\uE0041"},
        {"not UTF-8", "caf\xE9.txt", "caf\xE9.txt", "caf\\xE9.txt"},
        {"letters, symbols, a backslash", "\xC3\xA9t\xC3\xA9 \xE2\x9C\x93 a\\b",
         "\xC3\xA9t\xC3\xA9 \xE2\x9C\x93 a\\b", "\xC3\xA9t\xC3\xA9 \xE2\x9C\x93 a\\b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineSafe(c.text), c.onStream) << c.why;
        EXPECT_EQ(Printable(c.text), c.onTerminal) << c.why;
    }
}

}  // namespace
}  // namespace tarvok
