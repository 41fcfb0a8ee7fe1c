#include "fileops/DecryptFile.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "fileops/ArchiveProblems.h"
#include "formats/tvk1/FileHeader.h"
#include "formats/tvk1/KeyStream.h"
#include "fileops/OutputNames.h"
#include "fileops/FileSteps.h"
#include "fileops/RunOutputs.h"
#include "zip/WriteBehind.h"
#include "common/Cp1252.h"
#include "os/FileAttributes.h"
#include "common/LogText.h"
#include "common/Module1.h"
#include "os/SafeOutput.h"

namespace tarvok {

namespace {

constexpr const char* kProcedure = "DeCrypta";
constexpr std::int32_t kWrongPasswordWaitSeconds = 8;

// The header and the first payload bytes, read from the entry's start.
struct HeaderRead {
    DecodedHeader decoded;
    std::vector<std::uint8_t> payloadStart;  // bytes after the header already read
    std::string problem;                     // non-empty when the file is bad input
};

HeaderRead ReadHeader(zip::EntryReader& reader, InputInHand& input) {
    HeaderRead h;
    std::vector<std::uint8_t> buf;
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        h.decoded = DecodeHeader(buf);
        if (h.decoded.error != HeaderError::Truncated || buf.size() >= kMaxHeaderBytes) {
            break;
        }
        const std::int64_t n = reader.read(chunk, sizeof chunk);
        if (n < 0) {
            h.problem = ArchiveReadProblem(reader);
            return h;
        }
        if (n == 0) {
            break;
        }
        buf.insert(buf.end(), chunk, chunk + n);
        input.Advance(static_cast<std::uint64_t>(n));
    }
    if (h.decoded.error != HeaderError::None) {
        h.problem = "has a short or malformed header";
    } else if (!IsSafeStoredName(h.decoded.header.SourceName)) {
        h.problem = "holds an unsafe stored name";
    } else {
        h.payloadStart.assign(buf.begin() + static_cast<std::ptrdiff_t>(h.decoded.size), buf.end());
    }
    return h;
}

enum class StreamOutcome { Written, Aborted, BadArchive, WriteFailed };

// Deciphers the payload into the output, pumping events and reading the abort flag after every
// chunk. The CRC is checked when the entry's end is read, before the output can be committed.
// Large entries are written on a second thread while the next chunk is read; the outcome is
// the one writing in order would give: a write that failed counts before what the reading
// found afterwards.
StreamOutcome StreamPayload(Session& s, zip::EntryReader& reader, InputInHand& input,
                            std::vector<std::uint8_t> first, SafeOutput& output,
                            std::string* problem) {
    KeyStream keys(s.keys);
    int err = 0;
    keys.Decipher(first.data(), first.size());
    if (!output.Write(first.data(), first.size(), &err)) {
        *problem = ErrnoText(err);
        return StreamOutcome::WriteFailed;
    }
    std::optional<WriteBehind> behind;
    std::unique_ptr<std::uint8_t[]> own;
    std::size_t cap = kChunkBytes;
    if (reader.size() >= kWriteBehindFrom) {
        behind.emplace([&output](const std::uint8_t* data, std::size_t n,
                                 int* e) { return output.Write(data, n, e); },
                       kWriteBehindBuffers, kChunkBytes);
    } else {
        // Sized to the entry and left uninitialised: zeroing a whole chunk for every small
        // file was a quarter of a run over a folder of 4 KiB files.
        cap = static_cast<std::size_t>(std::clamp<std::uint64_t>(reader.size(), 1, kChunkBytes));
        own = std::make_unique_for_overwrite<std::uint8_t[]>(cap);
    }
    // Every path out waits for the queued writes first.
    const auto settled = [&](StreamOutcome outcome) {
        if (behind && !behind->finish(&err)) {
            *problem = ErrnoText(err);
            return StreamOutcome::WriteFailed;
        }
        return outcome;
    };
    for (;;) {
        std::uint8_t* buf = behind ? behind->acquire() : own.get();
        if (buf == nullptr) {
            return settled(StreamOutcome::WriteFailed);
        }
        const std::int64_t n = reader.read(buf, cap);
        if (n <= 0) {
            if (behind) {
                behind->submit(buf, 0);
            }
            if (n < 0) {
                *problem = ArchiveReadProblem(reader);
                return settled(StreamOutcome::BadArchive);
            }
            return settled(s.AbortRequested ? StreamOutcome::Aborted : StreamOutcome::Written);
        }
        input.Advance(static_cast<std::uint64_t>(n));
        keys.Decipher(buf, static_cast<std::size_t>(n));
        if (behind) {
            behind->submit(buf, static_cast<std::size_t>(n));
        } else if (!output.Write(buf, static_cast<std::size_t>(n), &err)) {
            *problem = ErrnoText(err);
            return StreamOutcome::WriteFailed;
        }
        s.ui.pumpEvents();
        if (s.AbortRequested) {
            return settled(StreamOutcome::Aborted);
        }
    }
}

// The payload's declared size against the free space of the output's file system, before
// anything is written: a size no disk holds is refused at once rather than when the disk is
// full. The problem, or an empty text when the output fits or the space cannot be known.
std::string NoRoomFor(std::uint64_t payloadBytes, const std::string& OutputPath) {
    const auto free = FreeBytesIn(FolderOf(OutputPath));
    if (!free || payloadBytes <= *free) {
        return {};
    }
    return "needs " + std::to_string(payloadBytes) + " bytes but the destination has only " +
           std::to_string(*free) + " free";
}

FileOutcome WrongPassword(Session& s, const std::string& NomeFile) {
    AggiungiLog(s.ui, "Decrypting " + NomeFile);
    s.ui.viewEvent(ViewEvent::TimerOff);
    s.ui.viewEvent(ViewEvent::ProgressToZero);
    WaitSeconds(s.ui, kWrongPasswordWaitSeconds);
    AggiungiLog(s.ui, FileEntry(s.ui.now(), "Wrong Password"));
    if (s.AbortRequested) {
        AggiungiLog(s.ui, FileEntry(s.ui.now(), "Aborted Procedure"));
        return FileOutcome::Aborted;
    }
    return FileOutcome::WrongPassword;
}

FileOutcome OutputPreserved(Session& s, const std::string& OutputPath) {
    AggiungiLog(s.ui, OutputPath + " already exists. Elaboration aborted as required");
    s.ui.viewEvent(ViewEvent::TimerOff);
    return FileOutcome::OutputExists;
}

// Settles an output that already exists before anything is written. Returns nullopt to go on.
std::optional<FileOutcome> SettleExistingOutput(Session& s, const std::string& NomeFile,
                                                const std::string& OutputPath) {
    if (!NameTaken(OutputPath)) {
        return std::nullopt;
    }
    // The output would be the archive itself: replacing it would leave no copy to go back to.
    if (!s.options.OverwriteExisting || SameFileOnDisk(NomeFile, OutputPath) ||
        WrittenEarlierInRun(s, OutputPath)) {
        return OutputPreserved(s, OutputPath);
    }
    if (!DeletionAllowed(s.ui, OutputPath)) {
        DeletionError(s, OutputPath);
        return FileOutcome::Fatal;
    }
    return std::nullopt;
}

}  // namespace

FileOutcome DeCrypta(Session& s, const std::string& NomeFile) {
    s.ui.viewEvent(ViewEvent::TimerOff);
    auto opened = zip::EntryReader::Open(NomeFile, zip::kEntryName);
    if (!opened.reader) {
        LogBadInput(s, NomeFile, ArchiveOpenProblem(opened));
        return FileOutcome::BadInput;
    }
    zip::EntryReader& reader = *opened.reader;
    InputInHand input(s.counters);
    HeaderRead header = ReadHeader(reader, input);
    if (!header.problem.empty()) {
        LogBadInput(s, NomeFile, header.problem);
        return FileOutcome::BadInput;
    }
    s.ui.viewEvent(ViewEvent::TimerOn);
    const bool passwordOk = PasswordMatches(header.decoded.header, s.keys);
    const std::string OutputPath = DecryptOutputName(
        NomeFile, s.options.DestinationFolder, Cp1252ToUtf8(header.decoded.header.SourceName));

    if (auto settled = SettleExistingOutput(s, NomeFile, OutputPath)) {
        return *settled;
    }
    // A wrong password writes nothing: an existing output stays as it is, even with overwrite.
    if (!passwordOk) {
        return WrongPassword(s, NomeFile);
    }
    const std::uint64_t payloadBytes =
        reader.size() - std::min<std::uint64_t>(reader.size(), header.decoded.size);
    if (const std::string noRoom = NoRoomFor(payloadBytes, OutputPath); !noRoom.empty()) {
        LogBadInput(s, NomeFile, noRoom);
        return FileOutcome::BadInput;
    }
    SafeOutput output;
    int err = 0;
    if (!output.Create(OutputPath, reader.identity().permissions(), &err)) {
        TrappedError(s, ErrnoText(err) + " (" + OutputPath + ")", kProcedure);
        return FileOutcome::Fatal;
    }
    AggiungiLog(s.ui, "Decrypting " + NomeFile);
    std::string problem;
    const StreamOutcome streamed =
        StreamPayload(s, reader, input, std::move(header.payloadStart), output, &problem);
    s.ui.viewEvent(ViewEvent::TimerOff);
    s.ui.viewEvent(ViewEvent::ProgressToZero);
    if (streamed == StreamOutcome::BadArchive) {
        output.Discard();
        LogBadInput(s, NomeFile, problem);
        return FileOutcome::BadInput;
    }
    if (streamed == StreamOutcome::WriteFailed) {
        output.Discard();
        TrappedError(s, problem + " (" + OutputPath + ")", kProcedure);
        return FileOutcome::Fatal;
    }
    const bool aborted = streamed == StreamOutcome::Aborted;
    if (!aborted) {
        switch (CommitOutput(s, output, kProcedure)) {
            case CommitOutcome::Done:
                break;
            case CommitOutcome::Exists:
                return OutputPreserved(s, OutputPath);
            case CommitOutcome::Fatal:
                return FileOutcome::Fatal;
        }
    }
    AggiungiLog(s.ui, FileEntry(s.ui.now(), NomeFile + " Decrypted in " + OutputPath));
    if (aborted) {
        AggiungiLog(s.ui, FileEntry(s.ui.now(), "Aborted Procedure"));
        return FileOutcome::Aborted;
    }
    if (s.options.DeleteSource) {
        // Replaced or rewritten since it was opened: what is there now was not decrypted.
        if (!StillTheFileRead(NomeFile, reader.identity())) {
            LogBadInput(s, NomeFile,
                        "changed while it was being decrypted and has not been deleted");
            return FileOutcome::BadInput;
        } else if (DeleteChecked(s.ui, NomeFile) != DeleteResult::Deleted) {
            DeletionError(s, NomeFile);
            return FileOutcome::Fatal;
        }
    }
    return FileOutcome::Decrypted;
}

}  // namespace tarvok
