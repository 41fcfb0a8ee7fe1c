#pragma once

#include <cstddef>

namespace tarvok {

// The size of the pieces a file is read, enciphered and written in (and of each write-behind
// buffer): large enough that a system call costs little per byte, small enough to keep memory
// flat.
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

}  // namespace tarvok
