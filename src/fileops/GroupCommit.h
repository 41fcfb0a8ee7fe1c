#pragma once

#include <cstddef>
#include <string>

#include "fileops/Session.h"
#include "fileops/SourceDeletions.h"
#include "os/SafeOutput.h"

namespace tarvok {

// A source to delete once its output, just committed, is on disk.
void DeleteSourceLater(Session& session, const std::string& source, const FileIdentity& sourceRead,
                       const SafeOutput& output, std::string changedProblem, bool logDeleted);

struct GroupFlush {
    std::size_t kept = 0;  // sources kept, each with a log line: their files count as failed
    bool fatal = false;    // a deletion failed: FatalError has been shown
};

// One flush of every file system the group's outputs were written to, then, only if it
// succeeded, the deletion of the group's sources: a source is deleted only while it is still
// the file read and its output is still there.
GroupFlush FlushGroup(Session& session);

// The same when the group is due (by count, bytes or age); nothing otherwise.
GroupFlush FlushGroupIfDue(Session& session);

}  // namespace tarvok
