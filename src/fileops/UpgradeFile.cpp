#include "fileops/UpgradeFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/ChunkSize.h"
#include "common/ContentDigest.h"
#include "common/LogText.h"
#include "common/ProblemTexts.h"
#include "common/Secret.h"
#include "fileops/ArchivePlaintext.h"
#include "fileops/CostlyKeys.h"
#include "fileops/FileProblems.h"
#include "fileops/FormatOfFile.h"
#include "fileops/InputSteps.h"
#include "fileops/OutputNames.h"
#include "fileops/OutputSteps.h"
#include "fileops/RunOutputs.h"
#include "formats/FileKind.h"
#include "os/FileAttributes.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "os/SafeOutput.h"
#include "os/SystemError.h"

namespace tarvok {

namespace {

constexpr const char* kProcedure = "UpgradeArchive";
constexpr const char* kAlreadyTvk2 = "is already a Tarvok 2 file and has been skipped";
constexpr const char* kNameNotStorable =
    "holds a name that Tarvok 2 cannot store and has been left in place";
constexpr const char* kChangedMeanwhile =
    "changed while it was being upgraded and has been left in place";

// What the new file must hold: the old one's plaintext under the old one's name and time.
struct Expected {
    ContentDigestValue digest{};
    std::string name;
    std::int64_t modifiedNs = 0;
};

enum class ReadBack { Same, Differs, Aborted };

// The format the new file is written and read back in (its compression is the 1.0 format's
// alone, and its date comes from the file's own header).
std::unique_ptr<FileFormat> UpgradedFormat(Session& s) {
    return s.formats.forWriting(kUpgradedFormat, Compression::Store, s.ui.now());
}

// Decrypts the new file again, through a descriptor of the one it was written with (it has no
// name of its own yet), and compares what it holds with what was put in.
ReadBack ReadBackMatches(Session& s, const SafeOutput& output, const Expected& expected,
                         std::string* problem) {
    int err = 0;
    const int fd = DuplicateDescriptor(output.descriptor(), &err);
    if (fd < 0) {
        *problem = "cannot read the new file back: " + SystemErrorText(err);
        return ReadBack::Differs;
    }
    const std::unique_ptr<FileFormat> format = UpgradedFormat(s);
    const OpenedPayload opened = format->openDescriptor(fd, [](std::uint64_t) {});
    if (opened.verdict != OpenVerdict::Ready) {
        *problem =
            "cannot read the new file back: " +
            (opened.problem.empty() ? std::string("its key does not open it") : opened.problem);
        return ReadBack::Differs;
    }
    PayloadReader& reader = *opened.reader;
    ContentDigest digest;
    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> buf(kChunkBytes);
    for (;;) {
        const std::int64_t n = reader.read(buf.data(), buf.size());
        if (n < 0) {
            *problem = "cannot read the new file back: it " + reader.problem();
            return ReadBack::Differs;
        }
        if (n == 0) {
            break;
        }
        digest.add(buf.data(), static_cast<std::size_t>(n));
        s.ui.pumpEvents();
        if (s.AbortRequested) {
            return ReadBack::Aborted;
        }
    }
    const bool same = digest.finish() == expected.digest &&
                      reader.storedNameUtf8() == expected.name &&
                      reader.storedModifiedNs() == expected.modifiedNs;
    if (!same) {
        *problem = "was not upgraded: the new file does not hold the same content";
        return ReadBack::Differs;
    }
    return ReadBack::Same;
}

FileOutcome Aborted(Session& s) {
    AggiungiLog(s.ui, FileEntry(s.ui.now(), "Aborted Procedure"));
    return FileOutcome::Aborted;
}

FileOutcome Preserved(Session& s, const std::string& OutputPath) {
    AggiungiLog(s.ui, AlreadyExistsAndPreserved(OutputPath));
    return FileOutcome::OutputExists;
}

// nullopt once the output is made; else how the file ends.
std::optional<FileOutcome> CreateOutput(Session& s, SafeOutput& output, const FileInFolder& final,
                                        bool inPlace, const std::string& path,
                                        const FileInFolder& archive, const FileIdentity& old) {
    int err = 0;
    const bool created = inPlace ? output.createReplacement(final, archive, old, &err)
                                 : output.create(final, archive, old, &err);
    if (created) {
        return std::nullopt;
    }
    return OutputNotMade(s, path, final, err, kProcedure, "upgraded");
}

// Writes the new file from the old one's plaintext; nullopt when it was written whole, with
// expected->digest set.
std::optional<FileOutcome> WriteNewFile(Session& s, PayloadReader& payload, SafeOutput& output,
                                        const std::string& NomeFile, Expected* expected) {
    const std::unique_ptr<FileFormat> format = UpgradedFormat(s);
    ArchivePlaintext plain(s, payload);
    const WriteOutcome written = format->write(output.descriptor(), expected->name, plain);
    if (plain.aborted() || (written.status == WriteStatus::Written && s.AbortRequested)) {
        return Aborted(s);
    }
    if (!plain.readProblem().empty()) {
        LogBadInput(s, NomeFile, plain.readProblem());
        return FileOutcome::BadInput;
    }
    if (written.status != WriteStatus::Written) {
        const std::string why =
            written.sysErrno != 0 ? SystemErrorText(written.sysErrno) : written.detail;
        TrappedError(s, why + " (" + output.finalPath() + ")", kProcedure);
        return FileOutcome::Fatal;
    }
    expected->digest = plain.digest();
    return std::nullopt;
}

// Puts the verified file in place, on disk before it replaces anything.
std::optional<FileOutcome> Commit(Session& s, SafeOutput& output, bool inPlace) {
    const CommitRule rule{inPlace || s.options.OverwriteExisting, true, false};
    switch (CommitOutput(s, output, kProcedure, rule)) {
        case CommitOutcome::Done:
            return std::nullopt;
        case CommitOutcome::Exists:
            return Preserved(s, output.finalPath());
        case CommitOutcome::Fatal:
            break;
    }
    return FileOutcome::Fatal;
}

FileOutcome Upgrade(Session& s, const std::string& NomeFile, const FileInFolder& archive,
                    std::unique_ptr<PayloadReader> reader, const FileInFolder& final) {
    PayloadReader& payload = *reader;
    const std::string OutputPath = final.path();
    const bool inPlace = OutputPath == NomeFile;
    SafeOutput output;
    if (auto notMade =
            CreateOutput(s, output, final, inPlace, NomeFile, archive, payload.identity())) {
        return *notMade;
    }
    s.ui.viewEvent(ViewEvent::TimerOn);
    AggiungiLog(s.ui, "Upgrading " + NomeFile);
    Expected expected;
    expected.name = payload.storedNameUtf8();
    expected.modifiedNs = payload.identity().modifiedNs;
    auto ended = WriteNewFile(s, payload, output, NomeFile, &expected);
    std::string problem;
    if (!ended) {
        switch (ReadBackMatches(s, output, expected, &problem)) {
            case ReadBack::Same:
                break;
            case ReadBack::Aborted:
                ended = Aborted(s);
                break;
            case ReadBack::Differs:
                LogBadInput(s, NomeFile, problem);
                ended = FileOutcome::BadInput;
                break;
        }
    }
    // Replaced or rewritten since it was read: what is there now is not what was upgraded.
    if (!ended && inPlace && !StillTheFileRead(archive, payload.identity())) {
        LogBadInput(s, NomeFile, kChangedMeanwhile);
        ended = FileOutcome::BadInput;
    }
    if (!ended) {
        // Windows replaces no file that is still open, even for reading: the old one is closed
        // first (it was read to the end and checked just above).
        reader.reset();
        ended = Commit(s, output, inPlace);
    }
    s.ui.viewEvent(ViewEvent::TimerOff);
    s.ui.viewEvent(ViewEvent::ProgressToZero);
    if (ended) {
        return *ended;
    }
    AggiungiLog(s.ui, FileEntry(s.ui.now(), NomeFile + " Upgraded in " + OutputPath +
                                                ResultLineSuffix(kUpgradedFormat)));
    return FileOutcome::Upgraded;
}

}  // namespace

FileOutcome UpgradeArchive(Session& s, const std::string& NomeFile, std::size_t treeBase) {
    s.ui.viewEvent(ViewEvent::TimerOff);
    if (s.AbortRequested) {  // a later file of an aborted run: not even opened
        AggiungiLog(s.ui, "Upgrading " + NomeFile);
        return Aborted(s);
    }
    SourceFile file;
    FileInFolder archive;
    std::string problem;
    if (!OpenItem(s, NomeFile, treeBase, &archive, file, &problem)) {
        LogBadInput(s, NomeFile, problem);
        return FileOutcome::BadInput;
    }
    // Its format from the file opened: one already upgraded is skipped before its key is derived.
    const std::optional<ArchiveFormat> written = Formats::writtenIn(file.descriptor());
    if (!written) {
        LogBadInput(s, NomeFile, kNotTarvokFile);
        return FileOutcome::BadInput;
    }
    if (*written == kUpgradedFormat) {
        LogBadInput(s, NomeFile, kAlreadyTvk2);
        return FileOutcome::Skipped;
    }
    InputInHand input(s.counters);
    FileOpenedForReading old = OpenInItsFormat(s, NomeFile, file.release(),
                                               [&input](std::uint64_t n) { input.advance(n); });
    OpenedPayload& opened = old.payload;
    if (old.written == kUpgradedFormat) {  // rewritten since its kind was told
        LogBadInput(s, NomeFile, kAlreadyTvk2);
        return FileOutcome::Skipped;
    }
    if (opened.verdict == OpenVerdict::Broken) {
        LogBadInput(s, NomeFile, opened.problem);
        return FileOutcome::BadInput;
    }
    if (opened.verdict == OpenVerdict::KeyNotDerived) {
        LogBadInput(s, NomeFile, CostlyKeyNotDerived(s, opened.costly, "upgraded"));
        return FileOutcome::Skipped;
    }
    if (const std::optional<std::string> stored = opened.storedName();
        stored && !UpgradedFormat(s)->canStoreName(*stored)) {
        LogBadInput(s, NomeFile, kNameNotStorable);
        return FileOutcome::Skipped;
    }
    const OutputPlace place = OutputPlaceOf(NomeFile, treeBase, s.options.DestinationFolder);
    const std::string OutputPath = UpgradeOutputName(NomeFile, place.folder);
    // In a destination folder, a file already there stays without overwrite.
    if (OutputPath != NomeFile && NameTaken(OutputPath) &&
        KeepExistingOutput(s, NomeFile, OutputPath)) {
        return Preserved(s, OutputPath);
    }
    if (opened.verdict == OpenVerdict::WrongPassword) {
        return WrongPassword(s, "Upgrading " + NomeFile);
    }
    PayloadReader& payload = *opened.reader;
    // The new file is about as large as the plaintext; in place the old one stays until the end.
    FileOutcome failed = FileOutcome::BadInput;
    const FolderRef outputFolder = RoomAndFolderFor(
        s, archive, NomeFile, place, payload.declaredPlainSize(), OutputPath, kProcedure, &failed);
    if (!outputFolder) {
        return failed;
    }
    return Upgrade(s, NomeFile, archive, std::move(opened.reader),
                   {outputFolder, FileNameOf(OutputPath)});
}

}  // namespace tarvok
