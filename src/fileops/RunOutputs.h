#pragma once

#include <string>

#include "fileops/Session.h"
#include "os/SafeOutput.h"

namespace tarvok {

// Whether the path names an output that the current run has written already. Known only to a
// run with OverwriteExisting: the only one that could replace such an output.
bool WrittenEarlierInRun(const Session& session, const std::string& path);
// Remembers a freshly committed output of the current run; the commit has checked that its
// name leads to this file, so the name need not be looked up again.
void RememberOutput(Session& session, const SafeOutput& output);

}  // namespace tarvok
