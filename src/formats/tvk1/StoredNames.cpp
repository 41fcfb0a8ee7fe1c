#include "formats/tvk1/StoredNames.h"

#include "common/Cp1252.h"
#include "formats/tvk1/FileHeader.h"
#include "os/Paths.h"

namespace tarvok::tvk1 {

namespace {

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F || IsUndefinedInCp1252(c);
}

}  // namespace

NameProblem StoredNameOf(std::string_view sourcePath, std::string* storedName) {
    const std::string name = FileNameOf(sourcePath);
    const auto length = Utf8Length(name);
    if (length && *length > kMaxSourceNameLen) {
        return NameProblem::TooLong;
    }
    const auto bytes = Utf8ToCp1252(name);
    if (!bytes || !IsSafeStoredName(*bytes)) {
        return NameProblem::NotStorable;
    }
    if (storedName != nullptr) {
        *storedName = *bytes;
    }
    return NameProblem::None;
}

bool IsSafeStoredName(std::string_view storedName) {
    if (storedName.empty() || storedName.size() > kMaxSourceNameLen || storedName == "." ||
        storedName == "..") {
        return false;
    }
    for (const char c : storedName) {
        if (c == '/' || c == '\\' || IsControl(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace tarvok::tvk1
