#pragma once

#include <cstddef>
#include <string>

#include "fileops/Session.h"

namespace tarvok {

// Rewrites the 1.0 archive at NomeFile as a Tarvok 2 file under the run's password: in its place
// (same name, same permission bits), or into the run's destination folder under the same name,
// leaving the archive alone. The new file is read back whole and must hold exactly the 1.0
// payload before it takes any name; until then the archive is untouched.
// treeBase: where the path's place in a walked folder tree starts (see FileList), 0 for a file
// added on its own; with a destination folder the output keeps that place.
FileOutcome UpgradeArchive(Session& session, const std::string& NomeFile, std::size_t treeBase = 0);

}  // namespace tarvok
