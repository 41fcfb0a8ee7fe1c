#include "fileops/GroupCommit.h"

#include <set>
#include <utility>

#include "common/GuardedDelete.h"
#include "common/LogText.h"
#include "common/Module1.h"
#include "fileops/FileSteps.h"
#include "os/FileIo.h"
#include "os/Paths.h"

namespace tarvok {

namespace {

bool SameFile(const std::optional<FileIdentity>& now, const FileIdentity& then) {
    return now && now->device == then.device && now->inode == then.inode;
}

// The folders to flush: one for each file system written to.
std::vector<std::string> FoldersToFlush(const std::vector<PendingDeletion>& group) {
    std::set<std::uint64_t> devices;
    std::vector<std::string> folders;
    for (const auto& p : group) {
        if (devices.insert(p.outputWritten.device).second) {
            folders.push_back(FolderOf(p.output));
        }
    }
    return folders;
}

int FlushAll(const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        if (const int err = FlushFileSystemOf(folder); err != 0) {
            return err;
        }
    }
    return 0;
}

}  // namespace

void DeleteSourceLater(Session& s, const std::string& source, const FileIdentity& sourceRead,
                       const SafeOutput& output, std::string changedProblem, bool logDeleted) {
    PendingDeletion p;
    p.source = source;
    p.sourceRead = sourceRead;
    p.output = output.finalPath();
    // The commit checked that the final name leads to the file written: no need to look again.
    p.outputWritten.device = output.device();
    p.outputWritten.inode = output.inode();
    p.changedProblem = std::move(changedProblem);
    p.logDeleted = logDeleted;
    s.deletions.add(std::move(p), s.ui.now());
}

GroupFlush FlushGroup(Session& s) {
    GroupFlush result;
    const std::vector<PendingDeletion> group = s.deletions.take();
    if (group.empty()) {
        return result;
    }
    if (const int err = FlushAll(FoldersToFlush(group)); err != 0) {
        for (const auto& p : group) {
            LogBadInput(s, p.source,
                        "has not been deleted: its output could not be flushed to disk (" +
                            ErrnoText(err) + ")");
        }
        result.kept = group.size();
        return result;
    }
    for (const auto& p : group) {
        if (!StillTheFileRead(p.source, p.sourceRead)) {
            LogBadInput(s, p.source, p.changedProblem);
            ++result.kept;
        } else if (!SameFile(FileIdentity::of(p.output), p.outputWritten)) {
            LogBadInput(s, p.source, "has not been deleted: its output " + p.output + " is gone");
            ++result.kept;
        } else if (DeleteChecked(s.ui, p.source) != DeleteResult::Deleted) {
            DeletionError(s, p.source);
            result.fatal = true;
            return result;
        } else if (p.logDeleted) {
            AggiungiLog(s.ui, p.source + " deleted as required");
        }
    }
    return result;
}

GroupFlush FlushGroupIfDue(Session& s) {
    return s.deletions.due(s.ui.now()) ? FlushGroup(s) : GroupFlush{};
}

}  // namespace tarvok
