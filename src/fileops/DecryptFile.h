#pragma once

#include <cstddef>
#include <string>

#include "fileops/Session.h"

namespace tarvok {

// Decrypts one listed ".tvk" file, in whichever format its first bytes name, into "[Decrypted]" +
// its stored name. The password is checked before anything is written; the plaintext streams
// from the encrypted file straight into the output, which appears under its name only when
// complete and verified.
// treeBase: where the path's place in a walked folder tree starts (see FileList), 0 for a file
// added on its own; with a destination folder the output keeps that place.
FileOutcome DeCrypta(Session& session, const std::string& NomeFile, std::size_t treeBase = 0);

}  // namespace tarvok
