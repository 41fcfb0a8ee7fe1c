#include "runs/BatchRun.h"

#include <algorithm>
#include <optional>
#include <set>

#include "common/CompactSet.h"
#include "common/GuardedDelete.h"
#include "common/LogText.h"
#include "common/ProblemTexts.h"
#include "fileops/DecryptFile.h"
#include "fileops/EncryptFile.h"
#include "fileops/ExistingArchive.h"
#include "fileops/FileProblems.h"
#include "fileops/FormatOfFile.h"
#include "fileops/GroupCommit.h"
#include "fileops/OutputNames.h"
#include "fileops/UpgradeFile.h"
#include "fileops/VerifyFile.h"
#include "os/FileAttributes.h"
#include "os/LocalTime.h"
#include "os/Paths.h"
#include "os/SafeOutput.h"

namespace tarvok {

namespace {

constexpr const char* kNotEncryptedSkipped = "is not an encrypted file and has been skipped";

// The password and keyfile set-up; a password the run's rule refuses, or a keyfile that cannot
// be used, is refused before any file is touched.
bool SetUpPassword(Session& s, RunKind kind) {
    const PasswordProblem problem = s.formats.beginRun(s.options.Password, kind, s.options.format);
    if (problem != PasswordProblem::None) {
        s.ui.showMessage({PasswordProblemText(problem), kAppTitle, MessageIcon::Exclamation});
        return false;
    }
    const std::string refused = s.formats.takeKeyfiles(s.options.keyfiles, kind, s.options.format);
    if (!refused.empty()) {
        s.ui.showMessage({refused, kAppTitle, MessageIcon::Exclamation});
        return false;
    }
    return true;
}

void ResetCounters(Session& s) {
    s.counters.TotalBytes = 0;
    s.counters.BytesDone = 0;
    s.counters.BytesFinished = 0;
    s.counters.inputPosition = 0;
    s.counters.inputOpen = false;
    s.writtenThisRun.clear();
    s.outputsToCheck.clear();
    s.folders.release();
    s.costlyKeysAllowedThisRun = false;
    s.pausedForWrongPassword = false;
    s.deletions.take();
}

// A listed file that is gone or is no regular file any more: one line, and it leaves the list.
bool DropUnmeasurable(Session& s, FileList& list, std::size_t pos, const FileAttributes& a,
                      RunSummary& summary) {
    if (a.exists && a.regular) {
        return false;
    }
    const std::string& path = list.text(pos);
    AggiungiLog(s.ui, path + (a.exists ? " is not a regular file" : " no longer exists") +
                          " and has been removed from the list");
    list.removeAt(pos);
    ++summary.failed;
    return true;
}

// The item before position end in the list, of the encryption run, that leads to output.
std::optional<std::string> EarlierItemLeadingTo(const Session& s, const FileList& list,
                                                std::size_t end, const std::string& output) {
    for (std::size_t i = 0; i < end; ++i) {
        std::string path = list.text(i);
        if (TakenByRun(path, RunKind::Encrypt) &&
            EncryptedPathInRun(s, path, list.treeBase(i)) == output) {
            return path;
        }
    }
    return std::nullopt;
}

// The outputs an encryption run plans, by fingerprint, with an exact check on a match. An item
// that left the list because its output is its own source is kept by name, as the list can no
// longer tell it; one that left because its output exists is told apart by that again.
class PlannedOutputs {
public:
    explicit PlannedOutputs(std::size_t items) { planned_.reserve(items); }
    // Whether an earlier item leads to the same output; *earlier names it while it is listed.
    bool taken(const Session& s, const FileList& list, std::size_t pos, const std::string& output,
               std::string* earlier) {
        if (planned_.insert(FingerprintOf(output))) {
            return false;
        }
        if (left_.contains(output)) {
            return true;
        }
        const auto item = EarlierItemLeadingTo(s, list, pos, output);
        *earlier = item.value_or("");
        return item.has_value();
    }
    void itemLeft(const std::string& output) { left_.insert(output); }

private:
    CompactSet planned_;
    std::set<std::string> left_;
};

// Two items of one run that lead to one output: the later one is not encrypted, and the line
// says which item took the name and what avoids the meeting.
std::string OutputTakenInRun(const Session& s, const std::string& path, const std::string& output,
                             const std::string& earlier) {
    std::string line =
        path + " has not been encrypted: " + earlier + " of this run is encrypted into " + output;
    if (EncryptedNameRuleOf(s) == EncryptedNameRule::CutLastFour &&
        FileNameOf(path) != FileNameOf(earlier)) {
        line +=
            " (the 1.0 format names an archive by the file's name less its last four "
            "characters; the Tarvok 2 format, which keeps the whole name, or a destination "
            "folder of its own avoids this)";
    } else {
        line += " (a destination folder of its own avoids this)";
    }
    return line;
}

// The line of an existing output that drops its item: why the pre-scan keeps it, or the
// output of the item itself.
std::string ExistingOutputKept(const std::string& output, const std::string& whyKept) {
    return whyKept.empty() ? AlreadyExistsAndPreserved(output) : whyKept;
}

// The encryption pre-scan. Existing outputs are kept here and only replaced, with overwrite,
// when the new archive is complete, so an aborted run still leaves the old one in place; a file
// that is no archive is never replaced. Without overwrite an archive in the run's format stays
// for its file to check: it may be that file's archive, left by a run that ended before it was
// done with the file.
bool PreScanForEncryption(Session& s, FileList& list, RunSummary& summary) {
    PlannedOutputs plannedOutputs(list.count());
    std::size_t pos = 0;
    while (pos < list.count()) {
        const std::string path = list.text(pos);
        if (!TakenByRun(path, RunKind::Encrypt)) {
            ++pos;
            continue;
        }
        const FileAttributes a = ReadAttributes(path);
        if (DropUnmeasurable(s, list, pos, a, summary)) {
            continue;
        }
        const std::string output = EncryptedPathInRun(s, path, list.treeBase(pos));
        std::string earlier;
        const bool duplicate = plannedOutputs.taken(s, list, pos, output, &earlier);
        const bool taken = NameTaken(output);
        const bool clash = duplicate || (taken && SameFile(a, ReadAttributes(output)));
        const std::string kept = taken && !clash ? WhyExistingOutputStays(s, output) : "";
        bool removed = false;
        if (clash || !kept.empty()) {
            if (clash && !duplicate) {
                plannedOutputs.itemLeft(output);
            }
            AggiungiLog(s.ui, earlier.empty() ? ExistingOutputKept(output, kept)
                                              : OutputTakenInRun(s, path, output, earlier));
            list.removeAt(pos);
            ++summary.failed;
            removed = true;
        } else if (taken && !s.options.OverwriteExisting) {
            s.outputsToCheck.insert(output);
        } else if (taken && !DeletionAllowed(s.ui, output)) {
            DeletionError(s, output);
            return false;
        }
        s.counters.TotalBytes += a.size;
        pos += removed ? 0 : 1;
    }
    return true;
}

void PreScanForDecryption(Session& s, FileList& list, RunSummary& summary) {
    std::size_t pos = 0;
    while (pos < list.count()) {
        const std::string& path = list.text(pos);
        if (!TakenByRun(path, RunKind::Decrypt)) {
            ++pos;
            continue;
        }
        const FileAttributes a = ReadAttributes(path);
        if (DropUnmeasurable(s, list, pos, a, summary)) {
            continue;
        }
        s.counters.TotalBytes += a.size;
        ++pos;
    }
}

void Count(FileOutcome outcome, RunSummary& summary) {
    switch (outcome) {
        case FileOutcome::Encrypted:
        case FileOutcome::Decrypted:
        case FileOutcome::Upgraded:
        case FileOutcome::Verified:
            ++summary.succeeded;
            break;
        case FileOutcome::Aborted:
            summary.aborted = true;
            ++summary.failed;
            break;
        case FileOutcome::Fatal:
            summary.fatal = true;
            break;
        default:
            ++summary.failed;
            break;
    }
}

// Sources kept at a group's flush: their files, counted as done, did not end as asked.
void Count(const GroupFlush& flush, RunSummary& summary) {
    summary.succeeded -= std::min(summary.succeeded, flush.kept);
    summary.failed += flush.kept;
    summary.fatal = summary.fatal || flush.fatal;
}

using PerFile = FileOutcome (*)(Session&, const std::string&, std::size_t);

// The runs the window starts on the selected items only: a plain file among them was chosen
// too, and is named as skipped rather than passed over in silence.
bool NamesSkippedItems(RunKind kind) {
    return kind == RunKind::Upgrade || kind == RunKind::Verify;
}

// The processing loop: every item of the run's kind, in list order, leaves the list once handled,
// whatever its outcome. After an abort the flag stays set, so every later item ends as aborted.
void ProcessItems(Session& s, FileList& list, RunKind kind, PerFile perFile, RunSummary& summary) {
    const auto taken = [kind](const std::string& path) { return TakenByRun(path, kind); };
    std::size_t count = 0;
    for (std::size_t i = 0; i < list.count(); ++i) {
        count += taken(list.text(i)) ? 1 : 0;
    }
    std::size_t index = 0;
    std::size_t pos = 0;
    while (pos < list.count()) {
        const std::string path = list.text(pos);
        if (!taken(path) && !NamesSkippedItems(kind)) {
            ++pos;
            continue;
        }
        if (!taken(path)) {
            LogBadInput(s, path, kNotEncryptedSkipped);
            ++summary.failed;
            list.removeAt(pos);
            continue;
        }
        s.ui.itemStarted(index++, count, path);
        s.counters.inputPosition = 0;
        const std::size_t waiting = s.deletions.size();
        const FileOutcome outcome = perFile(s, path, list.treeBase(pos));
        Count(outcome, summary);
        if (outcome == FileOutcome::Fatal) {
            // The fatal error kept the sources that waited for their group: those files failed.
            Count(GroupFlush{waiting, true}, summary);
        }
        if (!summary.fatal) {
            Count(FlushGroupIfDue(s), summary);
        }
        if (summary.fatal) {
            return;
        }
        s.counters.BytesFinished += s.counters.inputPosition;
        s.counters.BytesDone = s.counters.BytesFinished.load();
        s.counters.inputPosition = 0;
        list.removeAt(pos);
    }
}

void StartProcessing(Session& s, bool readsArchives) {
    s.counters.RunStart = SecondsOfDay(s.ui.now());
    s.ui.viewEvent(ViewEvent::TimerOn);
    s.ui.viewEvent(ViewEvent::ProgressToZero);
    ElabForm(s, true, readsArchives);
}

void FinishProcessing(Session& s) {
    ElabForm(s, false);
    s.ui.viewEvent(ViewEvent::TimerOff);
    s.ui.viewEvent(ViewEvent::ProgressToZero);
}

// Wipes the password, its key table and the Tarvok 2 keys when the run ends, however it ends.
class PasswordForgottenAtEnd {
public:
    explicit PasswordForgottenAtEnd(Session& s) : s_(s) {}
    ~PasswordForgottenAtEnd() {
        s_.options.Password.clear();
        s_.formats.endRun();
    }
    PasswordForgottenAtEnd(const PasswordForgottenAtEnd&) = delete;
    PasswordForgottenAtEnd& operator=(const PasswordForgottenAtEnd&) = delete;

private:
    Session& s_;
};

// Output files made ahead and not used are closed, and the folders the run held let go,
// however the run ends: none keeps the destination (a removable drive, say) busy after it.
class SpareOutputsClosedAtEnd {
public:
    explicit SpareOutputsClosedAtEnd(Session& s) : s_(s) {}
    ~SpareOutputsClosedAtEnd() {
        SafeOutput::releaseFilesMadeAhead();
        s_.folders.release();
    }
    SpareOutputsClosedAtEnd(const SpareOutputsClosedAtEnd&) = delete;
    SpareOutputsClosedAtEnd& operator=(const SpareOutputsClosedAtEnd&) = delete;

private:
    Session& s_;
};

PerFile PerFileOperation(RunKind kind) {
    switch (kind) {
        case RunKind::Encrypt:
            return &Crypta;
        case RunKind::Decrypt:
            return &DeCrypta;
        case RunKind::Verify:
            return &VerifyArchive;
        case RunKind::Upgrade:
            break;
    }
    return &UpgradeArchive;
}

}  // namespace

RunSummary Run(Session& s, FileList& list, RunKind kind) {
    const PasswordForgottenAtEnd forget(s);
    const SpareOutputsClosedAtEnd spares(s);
    RunSummary summary;
    if (!SetUpPassword(s, kind)) {
        summary.failed = 1;
        return summary;
    }
    ResetCounters(s);
    if (ReadsArchives(kind)) {
        PreScanForDecryption(s, list, summary);
    } else if (!PreScanForEncryption(s, list, summary)) {
        summary.fatal = true;
        return summary;
    }
    StartProcessing(s, ReadsArchives(kind));
    ProcessItems(s, list, kind, PerFileOperation(kind), summary);
    if (!summary.fatal) {
        // The last group, however the run ended: an abort keeps only the sources of files
        // whose outputs were never committed.
        Count(FlushGroup(s), summary);
    }
    if (!summary.fatal) {
        FinishProcessing(s);
    }
    return summary;
}

bool TakenByRun(const std::string& path, RunKind kind) {
    return IsEncryptedFileName(path) == ReadsArchives(kind);
}

void ElabForm(Session& s, bool Abilita, bool readsArchives) {
    if (Abilita) {
        s.ui.viewEvent(readsArchives ? ViewEvent::EnterProcessingOutOfSafe
                                     : ViewEvent::EnterProcessingIntoSafe);
        AggiungiLog(s.ui, RunBoundaryEntry(s.ui.now(), "Start Processing..."));
    } else {
        s.ui.viewEvent(ViewEvent::LeaveProcessing);
        AggiungiLog(s.ui, RunBoundaryEntry(s.ui.now(), "Ready."));
    }
    s.AbortRequested = false;
}

}  // namespace tarvok
