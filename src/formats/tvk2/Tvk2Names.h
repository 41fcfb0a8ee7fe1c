#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/FileFormat.h"

namespace tarvok::tvk2 {

// So that "[Decrypted]" and the name fit the 255-byte name limit of common file systems.
inline constexpr std::size_t kMaxNameBytes = 244;

// Whether a name may be stored and written back: valid UTF-8 of 1 to 244 bytes, not "." or "..",
// no "/" or "\", no control character (U+0000-U+001F, U+007F-U+009F) and no character of
// Unicode's format category (invisible: a bidirectional override shows a false extension, a tag
// character hides text); on Windows also a name
// Windows can hold (no device name, none of < > : " | ? *, no final dot or space).
bool IsSafeName(std::string_view utf8);

// The name a source is stored under: its file name, byte for byte.
NameProblem StoredNameOf(std::string_view sourcePath, std::string* stored);

}  // namespace tarvok::tvk2
