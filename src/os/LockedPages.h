#pragma once

#include <cstddef>

namespace tarvok {

// Locks the pages holding the n bytes at p into RAM, so that they are never swapped out; false
// when the system refuses (over the process's limit of locked memory). libsodium's guarded
// allocations lock their pages too, through mlock(), which AddressSanitizer turns into a no-op:
// this goes to the system itself, so that the test builds lock what the program locks.
bool LockPages(void* p, std::size_t n);

}  // namespace tarvok
