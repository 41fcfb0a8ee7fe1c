#pragma once

namespace tarvok {

// Keeps the process's memory, where passwords and keys live while a run works, out of core
// dumps and out of reach of other processes of the same user that would attach to it. Both
// programs call it first thing.
void KeepSecretsOutOfCoreDumps();

}  // namespace tarvok
