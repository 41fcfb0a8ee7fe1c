#pragma once

#include <string>

namespace tarvok {

// The one error convention of this layer: a call that can fail returns false, -1, nullopt or a
// result that says so, and puts the system's error code in *err; errno is never a side channel.

// The text of an error code the OS layer reported (errno on Linux; on Windows errno where the
// system's error has one, else the system's own code, kept apart from errno's).
std::string SystemErrorText(int err);

}  // namespace tarvok
