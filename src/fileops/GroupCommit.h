#pragma once

#include <cstddef>
#include <string>

#include "fileops/Session.h"
#include "fileops/SourceDeletions.h"
#include "os/SafeOutput.h"

namespace tarvok {

// A source as the run read it: its path for the log, where it was read, and what it was.
struct SourceRead {
    std::string path;
    FileInFolder file;
    FileIdentity identity;
    bool throughLink = false;  // a link at its name led to the file read
};

// An output as a source's deletion finds it again: where it is, and what it was when the run
// wrote or checked it (its full identity, read through its descriptor).
struct OutputOnDisk {
    std::string path;
    FileInFolder file;
    FileIdentity identity;
};

// A source to delete once its output, just committed with its identity kept, is on disk. A
// non-empty heldEntry is the file's result line: it is logged after "... deleted as required"
// (or after the reason its source stays), when the group is flushed; the deletion line is
// logged only for such a file.
void DeleteSourceLater(Session& session, const SourceRead& source, const SafeOutput& output,
                       std::string changedProblem, std::string heldEntry);
// The same for an output that was there already and has been checked to hold the source.
void DeleteSourceLater(Session& session, const SourceRead& source, const OutputOnDisk& output,
                       std::string changedProblem, std::string heldEntry);

struct GroupFlush {
    std::size_t kept = 0;  // sources kept, each with a log line: their files count as failed
    bool fatal = false;    // a deletion failed: FatalError has been shown
};

// One flush of every file system the group's outputs were written to, then, only if it
// succeeded, the deletion of the group's sources: a source is deleted only while it is still
// the file read and its output is still exactly the file committed. Every line the group's
// files held is logged here, in their order.
GroupFlush FlushGroup(Session& session);

// The same when the group is due (by count, bytes or age); nothing otherwise.
GroupFlush FlushGroupIfDue(Session& session);

// A fatal error is about to end the run: the group's sources stay, each with a line that says
// so and the line its file held, so that the log loses none of them. The number kept.
std::size_t KeepGroupAtFatalError(Session& session);

}  // namespace tarvok
