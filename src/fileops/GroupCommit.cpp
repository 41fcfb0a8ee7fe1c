#include "fileops/GroupCommit.h"

#include <set>
#include <utility>

#include "common/GuardedDelete.h"
#include "common/LogText.h"
#include "common/Module1.h"
#include "fileops/FileProblems.h"
#include "os/HeldFolder.h"

namespace tarvok {

namespace {

constexpr const char* kLinkKept =
    "is a symbolic link and has not been deleted: the link and the file it leads to are both "
    "kept";

// The folders to flush: one for each file system written to.
std::vector<FolderRef> FoldersToFlush(const std::vector<PendingDeletion>& group) {
    std::set<std::uint64_t> devices;
    std::vector<FolderRef> folders;
    for (const auto& p : group) {
        if (devices.insert(p.outputWritten.device).second) {
            folders.push_back(p.outputFile.folder);
        }
    }
    return folders;
}

int FlushAll(const std::vector<FolderRef>& folders) {
    for (const auto& folder : folders) {
        if (int err = 0; !FlushFileSystemOf(*folder, &err)) {
            return err;
        }
    }
    return 0;
}

// Why a flushed file's source must stay; empty when it may go. The output is checked as the
// sources are: truncated, rewritten, or replaced by a new file (which may get the old inode's
// number) is not the file that was flushed.
std::string WhyKept(const PendingDeletion& p) {
    if (p.sourceThroughLink) {
        return kLinkKept;
    }
    if (!StillTheFileRead(p.sourceFile, p.sourceRead)) {
        return p.changedProblem;
    }
    const auto output = IdentityAt(p.outputFile);
    if (!output) {
        return "has not been deleted: its output " + p.output + " is gone";
    }
    if (*output != p.outputWritten) {
        return "has not been deleted: its output " + p.output + " has changed";
    }
    return {};
}

void LogHeld(Session& s, const PendingDeletion& p) {
    if (!p.heldEntry.empty()) {
        AggiungiLog(s.ui, FileEntry(s.ui.now(), p.heldEntry));
    }
}

// A source that stays: why, in the place of its deletion line, then what its file held.
void LogKept(Session& s, const PendingDeletion& p, const std::string& problem) {
    LogBadInput(s, p.source, problem);
    LogHeld(s, p);
}

std::size_t KeepAll(Session& s, const std::vector<PendingDeletion>& group, std::size_t first,
                    const std::string& problem) {
    for (std::size_t i = first; i < group.size(); ++i) {
        LogKept(s, group[i], problem);
    }
    return group.size() - first;
}

constexpr const char* kRunEnded =
    "has not been deleted: the run ended before its output was flushed to disk";

}  // namespace

void DeleteSourceLater(Session& s, const SourceRead& source, const SafeOutput& output,
                       std::string changedProblem, std::string heldEntry) {
    DeleteSourceLater(s, source, {output.finalPath(), output.finalFile(), output.committed()},
                      std::move(changedProblem), std::move(heldEntry));
}

void DeleteSourceLater(Session& s, const SourceRead& source, const OutputOnDisk& output,
                       std::string changedProblem, std::string heldEntry) {
    PendingDeletion p;
    p.source = source.path;
    p.sourceFile = source.file;
    p.sourceRead = source.identity;
    p.sourceThroughLink = source.throughLink;
    p.output = output.path;
    p.outputFile = output.file;
    p.outputWritten = output.identity;
    p.changedProblem = std::move(changedProblem);
    p.heldEntry = std::move(heldEntry);
    s.deletions.add(std::move(p), s.ui.now());
}

GroupFlush FlushGroup(Session& s) {
    GroupFlush result;
    const std::vector<PendingDeletion> group = s.deletions.take();
    if (group.empty()) {
        return result;
    }
    if (const int err = FlushAll(FoldersToFlush(group)); err != 0) {
        result.kept = KeepAll(s, group, 0,
                              "has not been deleted: its output could not be flushed to disk (" +
                                  ErrnoText(err) + ")");
        return result;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        const PendingDeletion& p = group[i];
        if (const std::string problem = WhyKept(p); !problem.empty()) {
            LogKept(s, p, problem);
            ++result.kept;
        } else if (DeleteChecked(s.ui, p.sourceFile) != DeleteResult::Deleted) {
            // The run ends here: no line is left behind, the rest of the group stays.
            LogHeld(s, p);
            result.kept += 1 + KeepAll(s, group, i + 1, kRunEnded);
            DeletionError(s, p.source);
            result.fatal = true;
            return result;
        } else {
            if (!p.heldEntry.empty()) {
                AggiungiLog(s.ui, p.source + " deleted as required");
            }
            LogHeld(s, p);
        }
    }
    return result;
}

GroupFlush FlushGroupIfDue(Session& s) {
    return s.deletions.due(s.ui.now()) ? FlushGroup(s) : GroupFlush{};
}

std::size_t KeepGroupAtFatalError(Session& s) {
    return KeepAll(s, s.deletions.take(), 0, kRunEnded);
}

}  // namespace tarvok
