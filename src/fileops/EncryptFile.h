#pragma once

#include <cstddef>
#include <string>

#include "fileops/Session.h"

namespace tarvok {

// Encrypts one listed file into its ".tvk" file, in the run's format (the batch run has already
// settled an existing output). The payload streams from the source straight into the encrypted
// file; events are pumped and the abort flag read after every chunk. The encrypted file appears
// under its name only when complete.
// treeBase: where the path's place in a walked folder tree starts (see FileList), 0 for a file
// added on its own; with a destination folder the output keeps that place.
FileOutcome Crypta(Session& session, const std::string& NomeFile, std::size_t treeBase = 0);

}  // namespace tarvok
