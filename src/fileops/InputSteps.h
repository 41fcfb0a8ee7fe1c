#pragma once

// The steps of a file on its input side: opening a source, counting what is read, the abort
// button between pieces.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileops/Session.h"
#include "os/HeldFolder.h"
#include "os/SourceFile.h"

namespace tarvok {

// Reaches a listed item through its folder (see RunFolders) and opens it for reading: a file
// added on its own as it is named, a link at its name followed once; a file found by walking a
// folder only where no link stands on its way or at its name. A FIFO put in its place is
// refused at once. False with the words that follow its path in a log line.
bool OpenItem(Session& session, const std::string& path, std::size_t treeBase, FileInFolder* item,
              SourceFile& source, std::string* problem);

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

// Pumps the front end's events after a piece of a file has been handled: true when the abort
// button was pressed meanwhile (the piece in hand still counts).
bool AbortAfterPump(Session& session);

}  // namespace tarvok
