#pragma once

#include <memory>
#include <string>

#include "fileops/OutputNames.h"
#include "fileops/Session.h"
#include "formats/Formats.h"

namespace tarvok {

// The format a new encrypted file is written in, with the run's keys and options.
std::unique_ptr<FileFormat> FormatForWriting(Session& s);

// How the run's format names an encrypted file after its source.
EncryptedNameRule EncryptedNameRuleOf(const Session& s);

// Where the run encrypts the source at sourcePath, whose output goes to place.
std::string EncryptedPathInRun(const Session& s, std::string_view sourcePath,
                               const OutputPlace& place);
// The same for a source at its place in the list (treeBase: see FileList).
std::string EncryptedPathInRun(const Session& s, std::string_view sourcePath, std::size_t treeBase);

// The encrypted file at path, already open at fd (which the result now owns), opened in the
// format its first bytes name; a key costlier than Tarvok writes is derived as the session's
// CostlyKeys say (KeyNotDerived when it is not).
FileOpenedForReading OpenInItsFormat(Session& s, const std::string& path, int fd,
                                     const ConsumedBytes& consumed);

}  // namespace tarvok
