#pragma once

#include <string>
#include <string_view>

namespace tarvok {

// Words every layer logs for the same problem, written once so that they read alike wherever
// the problem is met.

// What follows a path that could not be read: "cannot be read: " and the system's words.
std::string CannotBeRead(int err);
// The same for a path that was named or listed: a name the system can never hold (a Linux name
// with ":" seen from Windows through a share) is said to be one, not "not found".
std::string CannotBeRead(int err, std::string_view path);
// What is said of such a name.
inline constexpr const char* kNameCannotExist = "its name cannot exist on Windows";

// The line for an output kept because its name is taken and the run may not replace it; the
// file is named as the disk spells it (see AsSpelledOnDisk).
std::string AlreadyExistsAndPreserved(const std::string& outputPath);

}  // namespace tarvok
