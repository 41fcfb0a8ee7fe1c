#pragma once

#include <string>

#include "fileops/Session.h"

namespace tarvok {

// Decrypts one listed ".tvk" file into "[Decrypted]" + its stored name. The password is checked
// against the header before anything is written; the payload streams from the archive's entry
// straight into the output, which appears under its name only when complete and verified.
FileOutcome DeCrypta(Session& session, const std::string& NomeFile);

}  // namespace tarvok
