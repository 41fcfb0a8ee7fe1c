#include "os/CoreDumps.h"

#include <windows.h>

namespace tarvok {

void KeepSecretsOutOfCoreDumps() {
    // No crash dialog that keeps the process, and its secrets, alive for a debugger to attach.
    // Windows Error Reporting's dumps are the machine owner's setting, not the program's.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace tarvok
