#pragma once

#include <string>
#include <string_view>

#include "formats/FileFormat.h"

namespace tarvok::tvk1 {

// The name a source is stored under in a 1.0 header, as Windows-1252 bytes: at most 60
// characters, all of them in the code page and none that a reader would refuse (control
// characters, separators).
NameProblem StoredNameOf(std::string_view sourcePath, std::string* storedName);

// Whether a stored name read from a 1.0 header is safe to put in a path: not empty, not "." or
// "..", at most 60 characters, and free of "/", "\" and control characters. A crafted archive
// must never make Tarvok write outside the output folder.
bool IsSafeStoredName(std::string_view storedName);

}  // namespace tarvok::tvk1
