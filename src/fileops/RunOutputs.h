#pragma once

#include <string>

#include "fileops/Session.h"

namespace tarvok {

// Whether the path names an output that the current run has written already.
bool WrittenEarlierInRun(const Session& session, const std::string& path);
// Remembers a freshly committed output of the current run.
void RememberOutput(Session& session, const std::string& path);

}  // namespace tarvok
