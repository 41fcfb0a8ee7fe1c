#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileops/Session.h"
#include "os/FileIdentity.h"
#include "os/SafeOutput.h"
#include "os/SourceFile.h"

namespace tarvok {

// Opens a source for reading; false with the words that follow its path in a log line.
bool OpenSource(SourceFile& source, const std::string& path, std::string* problem);

// Marks the current input as open for the timer's ticks while it lives.
class InputInHand {
public:
    explicit InputInHand(RunCounters& counters) : counters_(counters) {
        counters_.inputPosition = 0;
        counters_.inputOpen = true;
    }
    ~InputInHand() { counters_.inputOpen = false; }
    InputInHand(const InputInHand&) = delete;
    InputInHand& operator=(const InputInHand&) = delete;
    void advance(std::uint64_t n) { counters_.inputPosition += n; }

private:
    RunCounters& counters_;
};

// A bad-input log line: the time, ": ", the listed path, then what is wrong.
void LogBadInput(Session& session, const std::string& path, const std::string& problem);

// "Errore: <description> in procedura <procedure>" through FatalError.
void TrappedError(Session& session, const std::string& description, const char* procedure);

// A refused or failed deletion: "Error with" + path through FatalError.
void DeletionError(Session& session, const std::string& path);

std::string ErrnoText(int err);

// Whether the output's name is one the system cannot hold (on Windows: CON, aux.txt, "a:b",
// a final dot...): then one bad-input log line for the file, and nothing is written.
bool RefuseOutputName(Session& session, const std::string& path, const std::string& outputPath);

// Pumps the front end's events after a piece of a file has been handled: true when the abort
// button was pressed meanwhile (the piece in hand still counts).
bool AbortAfterPump(Session& session);

// Whether an existing output must stay as it is: without overwrite, when it is the input file
// itself (replacing it would leave no copy to go back to), or when this run wrote it.
bool KeepExistingOutput(Session& session, const std::string& inputPath,
                        const std::string& outputPath);

// A password that does not open the file: the start line, the wait that slows down guessing,
// "Wrong Password" (and "Aborted Procedure" when the wait was aborted). Nothing is written.
FileOutcome WrongPassword(Session& session, const std::string& startLine);

// The bytes an output needs against the free space of its file system, before anything is
// written: a size no disk holds is refused at once rather than when the disk is full. The
// problem, or an empty text when the output fits or the space cannot be known.
std::string NoRoomFor(Session& session, std::uint64_t outputBytes, const std::string& outputPath);

enum class CommitOutcome { Done, Exists, Fatal };
// Renames a complete output into place with the run's options: replacing an existing output
// only with overwrite. A failure is
// reported through FatalError; a committed output is remembered as written by this run.
CommitOutcome CommitOutput(Session& session, SafeOutput& output, const char* procedure);

}  // namespace tarvok
