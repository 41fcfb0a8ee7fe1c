/*
 * Locks n bytes from p into memory, true on success; Linux issues the mlock system call directly.
 */
#include "os/LockedPages.h"

#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <sys/mman.h>
#endif

namespace tarvok {

bool LockPages(void* p, std::size_t n) {
#ifdef __linux__
    return ::syscall(SYS_mlock, p, n) == 0;
#else
    return ::mlock(p, n) == 0;
#endif
}

}  // namespace tarvok
