#pragma once

#include <cstddef>
#include <string>

#include "fileops/Session.h"

namespace tarvok {

// Reads the listed ".tvk" file at NomeFile to its end with the run's password, in whichever
// format its first bytes name, through every check a decryption makes (Tarvok 2: each chunk's
// tag and the end; 1.0: the sizes and the CRC), and drops the plaintext: nothing is written
// anywhere, no temporary either. One line tells the outcome: "<path> verified", or the reason
// in the words a decryption would use.
// treeBase: where the path's place in a walked folder tree starts (see FileList), 0 for a file
// added on its own.
FileOutcome VerifyArchive(Session& session, const std::string& NomeFile, std::size_t treeBase = 0);

}  // namespace tarvok
