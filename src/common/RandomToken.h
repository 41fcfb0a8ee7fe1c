#pragma once

#include <string>

namespace tarvok {

// 128 random bits from the system's generator (through libsodium), as 32 lowercase hex digits: a
// name nobody can guess. Empty when the generator cannot be had.
std::string RandomToken();

}  // namespace tarvok
