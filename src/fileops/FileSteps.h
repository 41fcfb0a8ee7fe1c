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

enum class CommitOutcome { Done, Exists, Fatal };
// Renames a complete output into place with the run's options: replacing an existing output
// only with overwrite, flushed to disk first when the source is to be deleted. A failure is
// reported through FatalError; a committed output is remembered as written by this run.
CommitOutcome CommitOutput(Session& session, SafeOutput& output, const char* procedure);

}  // namespace tarvok
