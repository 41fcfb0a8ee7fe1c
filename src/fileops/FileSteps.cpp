/*
 * Per-file steps for the procedures: opening a source, refusing an output name the system cannot
 * hold, bad-input and fatal-error lines, the pump-and-abort check, whether an existing output
 * stays, the wrong-password pause, a free-space check and the commit of an output. Each returns a
 * result or text that its caller must act on; CommitOutput records an output only after a
 * successful commit.
 */
#include "fileops/FileSteps.h"

#include <cerrno>

#include "common/LogText.h"
#include "common/Module1.h"
#include "common/ProblemTexts.h"
#include "common/Wait.h"
#include "fileops/GroupCommit.h"
#include "fileops/RunOutputs.h"
#include "os/FileAttributes.h"
#include "os/Paths.h"
#include "os/SystemError.h"

namespace tarvok {

namespace {
constexpr std::int32_t kWrongPasswordWaitSeconds = 8;
}  // namespace

// problem is filled only when false is returned; NotRegular leaves the switch and falls through to
// the shared text below.
bool OpenSource(SourceFile& source, const std::string& path, std::string* problem) {
    int err = 0;
    switch (source.open(path, &err)) {
        case SourceFile::OpenResult::Opened:
            return true;
        case SourceFile::OpenResult::CannotOpen:
            *problem = CannotBeRead(err);
            return false;
        case SourceFile::OpenResult::NotRegular:
            break;
    }
    *problem = "is not a regular file";
    return false;
}

void LogBadInput(Session& session, const std::string& path, const std::string& problem) {
    AggiungiLog(session.ui, FileEntry(session.ui.now(), path + " " + problem));
}

void TrappedError(Session& session, const std::string& description, const char* procedure) {
    KeepGroupAtFatalError(session);
    FatalError(session.ui, "Errore: " + description + " in procedura " + procedure);
}

void DeletionError(Session& session, const std::string& path) {
    KeepGroupAtFatalError(session);
    FatalError(session.ui, "Error with" + path);
}

std::string ErrnoText(int err) {
    return SystemErrorText(err);
}

// Only the output's last path part is checked; true means the line is logged and the file must
// stop.
bool RefuseOutputName(Session& s, const std::string& path, const std::string& outputPath) {
    const std::string name = FileNameOf(outputPath);
    if (SystemCanHoldName(name)) {
        return false;
    }
    LogBadInput(s, path,
                "cannot be written as \"" + name + "\": Windows does not allow that file name");
    return true;
}

// Events are pumped first, so a press since the last pump is seen in the flag.
bool AbortAfterPump(Session& s) {
    s.ui.pumpEvents();
    return s.AbortRequested;
}

// An output stays without overwrite, when it is the input file itself, or when this run already
// wrote it.
bool KeepExistingOutput(Session& s, const std::string& inputPath, const std::string& outputPath) {
    return !s.options.OverwriteExisting || SameFileOnDisk(inputPath, outputPath) ||
           WrittenEarlierInRun(s, outputPath);
}

FileOutcome WrongPassword(Session& s, const std::string& startLine) {
    AggiungiLog(s.ui, startLine);
    s.ui.viewEvent(ViewEvent::TimerOff);
    s.ui.viewEvent(ViewEvent::ProgressToZero);
    if (s.wrongPasswordPause == WrongPasswordPause::EveryFile || !s.pausedForWrongPassword) {
        WaitSeconds(s.ui, kWrongPasswordWaitSeconds);
    }
    s.pausedForWrongPassword = true;
    AggiungiLog(s.ui, FileEntry(s.ui.now(), "Wrong Password"));
    if (s.AbortRequested) {
        AggiungiLog(s.ui, FileEntry(s.ui.now(), "Aborted Procedure"));
        return FileOutcome::Aborted;
    }
    return FileOutcome::WrongPassword;
}

// An unknown free space (nullopt) counts as room. With outputBytes 5000 and 3000 free the text is
// "needs 5000 bytes but the destination has only 3000 free"; with 5000 free it is empty.
std::string NoRoomFor(Session& s, std::uint64_t outputBytes, const std::string& outputPath) {
    const auto free = s.freeSpace.freeBefore(FolderOf(outputPath), outputBytes, s.ui.now());
    if (!free || outputBytes <= *free) {
        return {};
    }
    return "needs " + std::to_string(outputBytes) + " bytes but the destination has only " +
           std::to_string(*free) + " free";
}

// Replacement follows the overwrite option; the file's identity is kept only when sources are to
// be deleted, so their deletion can check it later.
CommitOutcome CommitOutput(Session& s, SafeOutput& output, const char* procedure) {
    const auto replace =
        s.options.OverwriteExisting ? SafeOutput::Replace::Yes : SafeOutput::Replace::No;
    // Not flushed here even when the source is to go: its group is flushed as one before any
    // of the group's sources is deleted, once its output is found to be still the file written.
    const auto keep =
        s.options.DeleteSource ? SafeOutput::KeepIdentity::Yes : SafeOutput::KeepIdentity::No;
    int err = 0;
    // Exists returns without any log line, leaving that to the caller; a failure falls through to
    // a fatal error naming the system error and the final path.
    switch (output.commit(replace, SafeOutput::Durable::No, &err, keep)) {
        case SafeOutput::CommitResult::Done:
            RememberOutput(s, output);
            return CommitOutcome::Done;
        case SafeOutput::CommitResult::Exists:
            return CommitOutcome::Exists;
        case SafeOutput::CommitResult::Failed:
            break;
    }
    TrappedError(s, ErrnoText(err) + " (" + output.finalPath() + ")", procedure);
    return CommitOutcome::Fatal;
}

}  // namespace tarvok
