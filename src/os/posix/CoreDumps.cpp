#include "os/CoreDumps.h"

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace tarvok {

void KeepSecretsOutOfCoreDumps() {
#ifdef __linux__
    // No core file at all, and a non-dumpable process: the kernel then writes no core through
    // a pipe handler either, and ptrace and /proc/<pid>/mem are closed to the same user.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace tarvok
