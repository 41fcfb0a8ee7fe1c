#pragma once

#include <string>

namespace tarvok {

// The text of an error code the OS layer reported (errno on Linux; on Windows errno where the
// system's error has one, else the system's own code, kept apart from errno's).
std::string SystemErrorText(int err);

}  // namespace tarvok
