#include "fileops/EncryptFile.h"

#include <memory>
#include <optional>
#include <utility>

#include "common/LogText.h"
#include "common/PrintableText.h"
#include "common/ProblemTexts.h"
#include "fileops/ExistingArchive.h"
#include "fileops/FileProblems.h"
#include "fileops/FormatOfFile.h"
#include "fileops/GroupCommit.h"
#include "fileops/InputSteps.h"
#include "fileops/OutputNames.h"
#include "fileops/OutputSteps.h"
#include "fileops/PlainSourceFile.h"
#include "fileops/RunOutputs.h"
#include "os/FileAttributes.h"
#include "os/Paths.h"
#include "os/SafeOutput.h"
#include "os/SystemError.h"

namespace tarvok {

namespace {

constexpr const char* kProcedure = "Crypta";

bool RefuseName(Session& s, const FileFormat& format, const std::string& NomeFile,
                std::string* storedName) {
    const NameProblem problem = format.storedNameOf(NomeFile, storedName);
    if (problem == NameProblem::None) {
        return false;
    }
    // The path on a line of its own: among fifty files, the one to rename. A name refused for a
    // line break in it must not add a line of its own making.
    s.ui.showMessage({format.nameProblemText(problem) + "\n" + LineSafe(NomeFile), kAppTitle,
                      MessageIcon::Information});
    return true;
}

enum class WriteResult { Written, Aborted, BadSource, Failed };

WriteResult WriteEncrypted(Session& s, FileFormat& format, const std::string& storedName,
                           SourceFile& source, int fd, std::string* problem) {
    PlainSourceFile plain(s, source);
    const WriteOutcome r = format.write(fd, storedName, plain);
    if (plain.aborted()) {
        return WriteResult::Aborted;
    }
    if (!plain.readProblem().empty()) {
        *problem = plain.readProblem();
        return WriteResult::BadSource;
    }
    if (r.status != WriteStatus::Written) {
        *problem = r.sysErrno != 0 ? SystemErrorText(r.sysErrno) : r.detail;
        return WriteResult::Failed;
    }
    // The abort button may have been pressed during the last pump.
    return s.AbortRequested ? WriteResult::Aborted : WriteResult::Written;
}

// What ends a file before its source is opened: an output name the system cannot hold, an
// output this run wrote itself, a run already aborted. nullopt to go on.
std::optional<FileOutcome> StoppedBeforeOpening(Session& s, const std::string& NomeFile,
                                                const std::string& OutputPath) {
    if (RefuseOutputName(s, NomeFile, OutputPath)) {
        return FileOutcome::BadInput;
    }
    // Without overwrite the commit never replaces an existing output, so only a run that may
    // replace one needs to know whether it wrote it itself.
    if (s.options.OverwriteExisting && WrittenEarlierInRun(s, OutputPath)) {
        AggiungiLog(s.ui, AlreadyExistsAndPreserved(OutputPath));
        return FileOutcome::OutputExists;
    }
    // After an abort the flag stays set: every later file ends as aborted, unopened, so that a
    // long list ends at once.
    if (s.AbortRequested) {
        AggiungiLog(s.ui, "Encrypting " + NomeFile);
        AggiungiLog(s.ui, "Aborted Procedure");
        return FileOutcome::Aborted;
    }
    return std::nullopt;
}

// A file whose archive is in place: the result line, or the source's deletion with its group
// (the result line then waits to follow its deletion's line).
FileOutcome EncryptedInto(Session& s, const SourceRead& source, const OutputOnDisk& output,
                          const char* changedProblem) {
    std::string entry =
        source.path + " Encrypted in " + output.path + ResultLineSuffix(s.options.format);
    if (!s.options.DeleteSource) {
        AggiungiLog(s.ui, FileEntry(s.ui.now(), entry));
    } else {
        DeleteSourceLater(s, source, output, changedProblem, std::move(entry));
    }
    return FileOutcome::Encrypted;
}

// The end of a file whose archive was written (or not): the commit, the result line, the
// source's deletion with its group.
FileOutcome Conclude(Session& s, const SourceRead& source, SafeOutput& output, WriteResult written,
                     const std::string& problem) {
    const std::string& NomeFile = source.path;
    const std::string OutputPath = output.finalPath();
    if (written == WriteResult::BadSource) {
        LogBadInput(s, NomeFile, problem);
        return FileOutcome::BadInput;
    }
    if (written == WriteResult::Failed) {
        output.discard();
        TrappedError(s, problem + " (" + OutputPath + ")", kProcedure);
        return FileOutcome::Fatal;
    }
    const bool aborted = written == WriteResult::Aborted;
    if (!aborted) {
        switch (CommitOutput(s, output, kProcedure, RunCommitRule(s))) {
            case CommitOutcome::Done:
                break;
            case CommitOutcome::Exists:
                AggiungiLog(s.ui, AlreadyExistsAndPreserved(OutputPath));
                return FileOutcome::OutputExists;
            case CommitOutcome::Fatal:
                return FileOutcome::Fatal;
        }
    }
    s.ui.viewEvent(ViewEvent::TimerOn);
    // An aborted file has no archive: it is not logged as encrypted into one.
    if (aborted) {
        AggiungiLog(s.ui, "Aborted Procedure");
        return FileOutcome::Aborted;
    }
    return EncryptedInto(s, source, {OutputPath, output.finalFile(), output.committed()},
                         "changed while it was being encrypted and has not been deleted");
}

// An output already there, which only overwrite replaces: an archive that holds this very
// source under this password is the file's archive, and the file counts as encrypted into it.
// Anything else stays as it is. nullopt to go on and write the archive.
std::optional<FileOutcome> SettleExistingOutput(Session& s, const SourceRead& read,
                                                SourceFile& source, const FileInFolder& final,
                                                const std::string& OutputPath) {
    if (s.options.OverwriteExisting || !s.outputsToCheck.contains(OutputPath)) {
        return std::nullopt;
    }
    s.ui.viewEvent(ViewEvent::TimerOn);
    const CheckedArchive checked = CheckExistingArchive(s, source, FileNameOf(read.path), final);
    switch (checked.verdict) {
        case ArchiveCheck::Holds:
            AggiungiLog(s.ui, AsSpelledOnDisk(OutputPath) + " already holds " + read.path +
                                  " under this password: checked and kept");
            return EncryptedInto(s, read, {OutputPath, final, checked.identity},
                                 "changed while its archive was being checked and has not been "
                                 "deleted");
        case ArchiveCheck::Aborted:
            AggiungiLog(s.ui, "Checking " + OutputPath + " against " + read.path);
            AggiungiLog(s.ui, "Aborted Procedure");
            return FileOutcome::Aborted;
        case ArchiveCheck::BadSource:
            LogBadInput(s, read.path, checked.problem);
            return FileOutcome::BadInput;
        case ArchiveCheck::Differs:
            break;
    }
    AggiungiLog(s.ui, AlreadyExistsAndPreserved(OutputPath));
    return FileOutcome::OutputExists;
}

}  // namespace

FileOutcome Crypta(Session& s, const std::string& NomeFile, std::size_t treeBase) {
    const std::unique_ptr<FileFormat> format = FormatForWriting(s);
    std::string storedName;
    if (RefuseName(s, *format, NomeFile, &storedName)) {
        return FileOutcome::NameRefused;
    }
    s.ui.viewEvent(ViewEvent::TimerOff);
    const OutputPlace place = OutputPlaceOf(NomeFile, treeBase, s.options.DestinationFolder);
    const std::string OutputPath = EncryptedPathInRun(s, NomeFile, place);
    if (const auto stopped = StoppedBeforeOpening(s, NomeFile, OutputPath)) {
        return *stopped;
    }
    SourceFile source;
    FileInFolder item;
    std::string problem;
    if (!OpenItem(s, NomeFile, treeBase, &item, source, &problem)) {
        LogBadInput(s, NomeFile, problem);
        return FileOutcome::BadInput;
    }
    FileOutcome failed = FileOutcome::BadInput;
    const FolderRef outputFolder = OutputFolderFor(s, item, NomeFile, place, kProcedure, &failed);
    if (!outputFolder) {
        return failed;
    }
    const SourceRead read{NomeFile, item, source.identity(), source.throughLink()};
    const FileInFolder final{outputFolder, FileNameOf(OutputPath)};
    if (const auto settled = SettleExistingOutput(s, read, source, final, OutputPath)) {
        return *settled;
    }
    SafeOutput output;
    if (int err = 0; !output.create(final, item, source.identity(), &err)) {
        return OutputNotMade(s, NomeFile, final, err, kProcedure, "encrypted");
    }
    s.ui.viewEvent(ViewEvent::TimerOn);
    AggiungiLog(s.ui, "Encrypting " + NomeFile);
    const WriteResult written =
        WriteEncrypted(s, *format, storedName, source, output.descriptor(), &problem);
    s.ui.viewEvent(ViewEvent::TimerOff);
    return Conclude(s, read, output, written, problem);
}

}  // namespace tarvok
