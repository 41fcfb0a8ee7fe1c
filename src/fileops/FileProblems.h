#pragma once

// How a file that cannot be handled ends: a log line for bad input, the fatal errors, the wrong
// password's pause.

#include <string>

#include "fileops/Session.h"

namespace tarvok {

// A bad-input log line: the time, ": ", the listed path, then what is wrong.
void LogBadInput(Session& session, const std::string& path, const std::string& problem);

// "Errore: <description> in procedura <procedure>" through FatalError.
void TrappedError(Session& session, const std::string& description, const char* procedure);

// A refused or failed deletion: "Error with" + path through FatalError.
void DeletionError(Session& session, const std::string& path);

// Whether a system error code says that a folder may not be written in (its permissions, a
// read-only file system), which fails the files of that folder and no other.
bool FolderRefusesWriting(int err);

// A password that does not open the file: the start line, the wait that slows down guessing,
// "Wrong Password", or what the format said in its place (and "Aborted Procedure" when the wait
// was aborted). Nothing is written.
FileOutcome WrongPassword(Session& session, const std::string& startLine,
                          const std::string& said = {});

}  // namespace tarvok
