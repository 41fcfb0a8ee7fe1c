#pragma once

#include <string>

#include "fileops/Session.h"

namespace tarvok {

// Rewrites the 1.0 archive at NomeFile as a Tarvok 2 file under the run's password: in its place
// (same name, same permission bits), or into the run's destination folder under the same name,
// leaving the archive alone. The new file is read back whole and must hold exactly the 1.0
// payload before it takes any name; until then the archive is untouched.
FileOutcome UpgradeArchive(Session& session, const std::string& NomeFile);

}  // namespace tarvok
