/*
 * Locks a memory range into physical memory, reporting whether VirtualLock succeeded.
 */
#include "os/LockedPages.h"

#include <windows.h>

namespace tarvok {

bool LockPages(void* p, std::size_t n) {
    return VirtualLock(p, n) != 0;
}

}  // namespace tarvok
