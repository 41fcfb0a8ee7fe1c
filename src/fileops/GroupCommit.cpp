#include "fileops/GroupCommit.h"

#include <set>
#include <utility>

#include "common/GuardedDelete.h"
#include "common/LogText.h"
#include "fileops/FileProblems.h"
#include "os/HeldFolder.h"
#include "os/SystemError.h"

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

// After the run deleted one name of a file that has others, the file has one name less and its
// change time has moved (a link count is part of it). A later source of the group that is
// another name of that file is still the file read when nothing else changed: it is expected as
// it stands now, so that the run's own deletion is not taken for someone's change.
bool OnlyOneNameLess(const FileIdentity& read, const FileIdentity& now) {
    FileIdentity expected = read;
    expected.links = read.links - 1;
    expected.changedNs = now.changedNs;
    return read.links > 1 && now == expected;
}

void FollowOwnDeletion(std::vector<PendingDeletion>& group, std::size_t deleted) {
    const FileKey key = group[deleted].sourceRead.key();
    for (std::size_t i = deleted + 1; i < group.size(); ++i) {
        PendingDeletion& later = group[i];
        if (later.sourceRead.key() != key) {
            continue;
        }
        if (const auto now = IdentityAt(later.sourceFile);
            now && OnlyOneNameLess(later.sourceRead, *now)) {
            later.sourceRead = *now;
        }
    }
}

// The line of a deleted source: said only for a file whose result line it comes before, or for
// any file whose content other names (hard links) still lead to, as the deletion did not take
// the content away.
void LogDeleted(Session& s, const PendingDeletion& p) {
    const std::uint32_t others = p.sourceRead.links > 1 ? p.sourceRead.links - 1 : 0;
    if (others > 0) {
        AggiungiLog(s.ui, FileEntry(s.ui.now(), p.source +
                                                    " deleted as required, but its content "
                                                    "stays readable through " +
                                                    std::to_string(others) + " other name" +
                                                    (others == 1 ? "" : "s") + " (hard links)"));
    } else if (!p.heldEntry.empty()) {
        AggiungiLog(s.ui, p.source + " deleted as required");
    }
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
    std::vector<PendingDeletion> group = s.deletions.take();
    if (group.empty()) {
        return result;
    }
    if (const int err = FlushAll(FoldersToFlush(group)); err != 0) {
        result.kept = KeepAll(s, group, 0,
                              "has not been deleted: its output could not be flushed to disk (" +
                                  SystemErrorText(err) + ")");
        return result;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        const PendingDeletion& p = group[i];
        int err = 0;
        if (const std::string problem = WhyKept(p); !problem.empty()) {
            LogKept(s, p, problem);
            ++result.kept;
        } else if (const DeleteResult deleted = DeleteChecked(s.ui, p.sourceFile, &err);
                   deleted == DeleteResult::Failed && FolderRefusesWriting(err)) {
            // A folder that may not be written in keeps its own sources; the run goes on.
            LogKept(s, p,
                    "has not been deleted: cannot delete in " + p.sourceFile.folder->path() + ": " +
                        SystemErrorText(err));
            ++result.kept;
        } else if (deleted != DeleteResult::Deleted) {
            // The run ends here: no line is left behind, the rest of the group stays.
            LogHeld(s, p);
            result.kept += 1 + KeepAll(s, group, i + 1, kRunEnded);
            DeletionError(s, p.source);
            result.fatal = true;
            return result;
        } else {
            LogDeleted(s, p);
            LogHeld(s, p);
            FollowOwnDeletion(group, i);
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
