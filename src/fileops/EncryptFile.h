#pragma once

#include <string>

#include "fileops/Session.h"

namespace tarvok {

// Encrypts one listed file into its ".tvk" archive (the batch run has already settled an existing
// output). The payload streams from the source straight into the archive; events are pumped and
// the abort flag read after every chunk. The archive appears under its name only when complete.
FileOutcome Crypta(Session& session, const std::string& NomeFile);

}  // namespace tarvok
