#pragma once

#include <string>

namespace tarvok {

// Words every layer logs for the same problem, written once so that they read alike wherever
// the problem is met.

// What follows a path that could not be read: "cannot be read: " and the system's words.
std::string CannotBeRead(int err);

// The line for an output kept because its name is taken and the run may not replace it; the
// file is named as the disk spells it (see AsSpelledOnDisk).
std::string AlreadyExistsAndPreserved(const std::string& outputPath);

}  // namespace tarvok
