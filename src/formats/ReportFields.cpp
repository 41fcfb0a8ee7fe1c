/*
 * Builds report lines: the name is padded, or cut, to 17 characters, then the value and a newline
 * follow.
 */
#include "formats/ReportFields.h"

namespace tarvok {

namespace {

constexpr std::size_t kValueColumn = 17;

}  // namespace

std::string ReportField(const char* name, const std::string& value) {
    std::string line = name;
    line.resize(kValueColumn, ' ');
    return line + value + "\n";
}

}  // namespace tarvok
