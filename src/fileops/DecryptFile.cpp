#include "fileops/DecryptFile.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "common/GuardedDelete.h"
#include "common/LogText.h"
#include "common/WriteBehind.h"
#include "fileops/CostlyKeys.h"
#include "fileops/FileProblems.h"
#include "fileops/FormatOfFile.h"
#include "fileops/GroupCommit.h"
#include "fileops/InputSteps.h"
#include "fileops/OutputNames.h"
#include "fileops/OutputSteps.h"
#include "fileops/RunOutputs.h"
#include "os/FileAttributes.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "os/SafeOutput.h"
#include "os/SystemError.h"

namespace tarvok {

namespace {

constexpr const char* kProcedure = "DeCrypta";

enum class StreamOutcome { Written, Aborted, BadArchive, WriteFailed };

// The reader writes the payload into the output on threads of its own; this thread follows it
// chunk by chunk, pumping events and reading the abort flag after every one. Every path out
// waits until the reader no longer writes.
StreamOutcome FollowWritingReader(Session& s, PayloadReader& payload, std::string* problem) {
    struct StopsWriting {
        PayloadReader& payload;
        ~StopsWriting() { payload.stopWriting(); }
    } stops{payload};
    for (;;) {
        int err = 0;
        const std::int64_t n = payload.written(&err);
        if (n == kSinkFailed) {
            *problem = SystemErrorText(err);
            return StreamOutcome::WriteFailed;
        }
        if (n < 0) {
            *problem = payload.problem();
            return StreamOutcome::BadArchive;
        }
        if (n == 0) {
            return s.AbortRequested ? StreamOutcome::Aborted : StreamOutcome::Written;
        }
        if (AbortAfterPump(s)) {
            return StreamOutcome::Aborted;
        }
    }
}

// Deciphers the payload into the output, pumping events and reading the abort flag after every
// chunk. The CRC is checked when the entry's end is read, before the output can be committed.
// Large entries are written by the reader itself when it can, else on a second thread while
// the next chunk is read; the outcome is the one writing in order would give: a write that
// failed counts before what the reading found afterwards.
StreamOutcome StreamPayload(Session& s, PayloadReader& payload, SafeOutput& output,
                            std::string* problem) {
    const bool large = WorthWritingBehind(payload.declaredPlainSize());
    if (large && payload.writeThrough([&output](const std::uint8_t* data, std::size_t n, int* e) {
            return output.write(data, n, e);
        })) {
        return FollowWritingReader(s, payload, problem);
    }
    int err = 0;
    std::optional<WriteBehind> behind;
    std::unique_ptr<std::uint8_t[]> own;
    std::size_t cap = kChunkBytes;
    if (large) {
        behind.emplace([&output](const std::uint8_t* data, std::size_t n,
                                 int* e) { return output.write(data, n, e); },
                       kWriteBehindBuffers, kChunkBytes);
    } else {
        // Sized to the entry and left uninitialised: zeroing a whole chunk for every small
        // file was a quarter of a run over a folder of 4 KiB files.
        cap = static_cast<std::size_t>(
            std::clamp<std::uint64_t>(payload.declaredPlainSize(), 1, kChunkBytes));
        own = std::make_unique_for_overwrite<std::uint8_t[]>(cap);
    }
    // Every path out waits for the queued writes first.
    const auto settled = [&](StreamOutcome outcome) {
        if (behind && !behind->finish(&err)) {
            *problem = SystemErrorText(err);
            return StreamOutcome::WriteFailed;
        }
        return outcome;
    };
    for (;;) {
        std::uint8_t* buf = behind ? behind->acquire() : own.get();
        if (buf == nullptr) {
            return settled(StreamOutcome::WriteFailed);
        }
        const std::int64_t n = payload.read(buf, cap);
        if (n <= 0) {
            if (behind) {
                behind->submit(buf, 0);
            }
            if (n < 0) {
                *problem = payload.problem();
                return settled(StreamOutcome::BadArchive);
            }
            return settled(s.AbortRequested ? StreamOutcome::Aborted : StreamOutcome::Written);
        }
        if (behind) {
            behind->submit(buf, static_cast<std::size_t>(n));
        } else if (!output.write(buf, static_cast<std::size_t>(n), &err)) {
            *problem = SystemErrorText(err);
            return StreamOutcome::WriteFailed;
        }
        if (AbortAfterPump(s)) {
            return settled(StreamOutcome::Aborted);
        }
    }
}

FileOutcome AbortedBeforeWriting(Session& s, const std::string& NomeFile) {
    AggiungiLog(s.ui, "Decrypting " + NomeFile);
    AggiungiLog(s.ui, FileEntry(s.ui.now(), "Aborted Procedure"));
    return FileOutcome::Aborted;
}

FileOutcome OutputPreserved(Session& s, const std::string& OutputPath) {
    AggiungiLog(s.ui,
                AsSpelledOnDisk(OutputPath) + " already exists. Elaboration aborted as required");
    s.ui.viewEvent(ViewEvent::TimerOff);
    return FileOutcome::OutputExists;
}

// Settles the output's name before anything is written: a name refused, an output that already
// exists. Returns nullopt to go on.
std::optional<FileOutcome> SettleOutputName(Session& s, const std::string& NomeFile,
                                            const std::string& OutputPath) {
    if (RefuseOutputName(s, NomeFile, OutputPath)) {
        return FileOutcome::BadInput;
    }
    if (!NameTaken(OutputPath)) {
        return std::nullopt;
    }
    if (KeepExistingOutput(s, NomeFile, OutputPath)) {
        return OutputPreserved(s, OutputPath);
    }
    if (!DeletionAllowed(s.ui, OutputPath)) {
        DeletionError(s, OutputPath);
        return FileOutcome::Fatal;
    }
    return std::nullopt;
}

// Writes the plaintext into a new output and puts it in place: the result line, the source's
// deletion with its group.
FileOutcome WriteDecrypted(Session& s, const SourceRead& archive, PayloadReader& payload,
                           const FileInFolder& final, ArchiveFormat written) {
    const std::string& NomeFile = archive.path;
    const std::string OutputPath = final.path();
    SafeOutput output;
    int err = 0;
    if (!output.create(final, archive.file, payload.identity(), &err)) {
        return OutputNotMade(s, NomeFile, final, err, kProcedure, "decrypted");
    }
    AggiungiLog(s.ui, "Decrypting " + NomeFile);
    std::string problem;
    const StreamOutcome streamed = StreamPayload(s, payload, output, &problem);
    s.ui.viewEvent(ViewEvent::TimerOff);
    s.ui.viewEvent(ViewEvent::ProgressToZero);
    if (streamed == StreamOutcome::BadArchive) {
        output.discard();
        LogBadInput(s, NomeFile, problem);
        return FileOutcome::BadInput;
    }
    if (streamed == StreamOutcome::WriteFailed) {
        output.discard();
        TrappedError(s, problem + " (" + OutputPath + ")", kProcedure);
        return FileOutcome::Fatal;
    }
    const bool aborted = streamed == StreamOutcome::Aborted;
    if (const auto stored = payload.storedModifiedNs(); stored && !aborted) {
        // A file system that cannot keep the time is no reason to lose the file.
        SetModifiedTime(output.descriptor(), *stored, &err);
    }
    if (!aborted) {
        switch (CommitOutput(s, output, kProcedure, RunCommitRule(s))) {
            case CommitOutcome::Done:
                break;
            case CommitOutcome::Exists:
                return OutputPreserved(s, OutputPath);
            case CommitOutcome::Fatal:
                return FileOutcome::Fatal;
        }
    }
    // An aborted file has no output: it is not logged as decrypted into one.
    if (aborted) {
        AggiungiLog(s.ui, FileEntry(s.ui.now(), "Aborted Procedure"));
        return FileOutcome::Aborted;
    }
    AggiungiLog(s.ui, FileEntry(s.ui.now(), NomeFile + " Decrypted in " + OutputPath +
                                                ResultLineSuffix(written)));
    if (s.options.DeleteSource) {
        DeleteSourceLater(s, archive, output,
                          "changed while it was being decrypted and has not been deleted", {});
    }
    return FileOutcome::Decrypted;
}

}  // namespace

FileOutcome DeCrypta(Session& s, const std::string& NomeFile, std::size_t treeBase) {
    s.ui.viewEvent(ViewEvent::TimerOff);
    if (s.AbortRequested) {  // a later file of an aborted run: not even opened
        return AbortedBeforeWriting(s, NomeFile);
    }
    SourceFile archive;
    FileInFolder item;
    std::string problem;
    if (!OpenItem(s, NomeFile, treeBase, &item, archive, &problem)) {
        LogBadInput(s, NomeFile, problem);
        return FileOutcome::BadInput;
    }
    const bool throughLink = archive.throughLink();
    InputInHand input(s.counters);
    FileOpenedForReading file = OpenInItsFormat(s, NomeFile, archive.release(),
                                                [&input](std::uint64_t n) { input.advance(n); });
    OpenedPayload& opened = file.payload;
    if (opened.verdict == OpenVerdict::Broken) {
        LogBadInput(s, NomeFile, opened.problem);
        return FileOutcome::BadInput;
    }
    if (opened.verdict == OpenVerdict::KeyNotDerived) {
        LogBadInput(s, NomeFile, CostlyKeyNotDerived(s, opened.costly, "decrypted"));
        return FileOutcome::Skipped;
    }
    // The stop button pressed during the key derivation: the file ends as soon as it returned,
    // whatever the password, with nothing written.
    if (s.AbortRequested) {
        return AbortedBeforeWriting(s, NomeFile);
    }
    // The output is settled wherever the stored name is known, a wrong password's too.
    const OutputPlace place = OutputPlaceOf(NomeFile, treeBase, s.options.DestinationFolder);
    std::string OutputPath;
    if (const std::optional<std::string> stored = opened.storedName()) {
        s.ui.viewEvent(ViewEvent::TimerOn);
        OutputPath = DecryptOutputName(NomeFile, place.folder, *stored);
        if (auto settled = SettleOutputName(s, NomeFile, OutputPath)) {
            return *settled;
        }
    }
    // A wrong password writes nothing: an existing output stays as it is, even with overwrite.
    if (opened.verdict == OpenVerdict::WrongPassword) {
        return WrongPassword(s, "Decrypting " + NomeFile, opened.problem);
    }
    PayloadReader& payload = *opened.reader;
    FileOutcome failed = FileOutcome::BadInput;
    const FolderRef outputFolder = RoomAndFolderFor(
        s, item, NomeFile, place, payload.declaredPlainSize(), OutputPath, kProcedure, &failed);
    if (!outputFolder) {
        return failed;
    }
    const SourceRead read{NomeFile, item, payload.identity(), throughLink};
    return WriteDecrypted(s, read, payload, {outputFolder, FileNameOf(OutputPath)}, file.written);
}

}  // namespace tarvok
