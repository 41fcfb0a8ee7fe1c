#include "formats/tvk2/Tvk2Names.h"

#include <algorithm>

#include "common/Cp1252.h"
#include "common/HiddenCharacters.h"
#include "os/Paths.h"

namespace tarvok::tvk2 {

bool IsSafeName(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > kMaxNameBytes || utf8 == "." || utf8 == "..") {
        return false;
    }
    const auto points = Utf8CodePoints(utf8);
    // A name Windows cannot hold is as unsafe there as a separator: "a:b" would name a stream
    // of file "a", "CON" the console.
    return points && SystemCanHoldName(utf8) &&
           std::none_of(points->begin(), points->end(), [](char32_t c) {
               return c == U'/' || c == U'\\' || HiddenCharacterOf(c) != HiddenCharacter::None;
           });
}

NameProblem StoredNameOf(std::string_view sourcePath, std::string* stored) {
    const std::string name = FileNameOf(sourcePath);
    if (name.size() > kMaxNameBytes) {
        return NameProblem::TooLong;
    }
    if (!IsSafeName(name)) {
        return NameProblem::NotStorable;
    }
    if (stored != nullptr) {
        *stored = name;
    }
    return NameProblem::None;
}

}  // namespace tarvok::tvk2
