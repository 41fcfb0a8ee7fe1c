#include "fileops/EncryptFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/tvk1/FileHeader.h"
#include "formats/tvk1/KeyStream.h"
#include "fileops/OutputNames.h"
#include "fileops/FileSteps.h"
#include "fileops/RunOutputs.h"
#include "common/LogText.h"
#include "common/Module1.h"
#include "os/SafeOutput.h"

namespace tarvok {

namespace {

constexpr const char* kProcedure = "Crypta";

bool RefuseName(Session& s, const std::string& NomeFile, std::string* storedName) {
    const NameProblem problem = StoredNameOf(NomeFile, storedName);
    if (problem == NameProblem::None) {
        return false;
    }
    const char* text = problem == NameProblem::TooLong
                           ? "File name length must be less then 60 characters. Please, rename "
                             "your file"
                           : "File name contains characters that cannot be stored. Please, rename "
                             "your file";
    s.ui.showMessage({text, kAppTitle, MessageIcon::Information});
    return true;
}

// Hands the archive writer the header, then the enciphered source, one chunk at a time. After
// every chunk read from the source it pumps events and reads the abort flag.
class PayloadProducer {
public:
    PayloadProducer(Session& s, SourceFile& source, std::vector<std::uint8_t> header)
        : s_(s), source_(source), input_(s.counters), keys_(s.keys), pending_(std::move(header)) {}

    std::int64_t operator()(std::uint8_t* buf, std::size_t cap) {
        if (offset_ == pending_.size() && !stopped_ && delivered_ < source_.size() &&
            cap >= std::min<std::uint64_t>(kChunkBytes, source_.size() - delivered_)) {
            // Straight into the writer's buffer: one copy of every byte less.
            return ReadChunk(buf, static_cast<std::size_t>(std::min<std::uint64_t>(
                                      std::min(cap, kChunkBytes), source_.size() - delivered_)));
        }
        if (offset_ == pending_.size() && !Refill()) {
            return stopped_ ? -1 : 0;
        }
        const std::size_t n = std::min(cap, pending_.size() - offset_);
        std::memcpy(buf, pending_.data() + offset_, n);
        offset_ += n;
        return static_cast<std::int64_t>(n);
    }

    bool aborted() const { return aborted_; }
    const std::string& readProblem() const { return readProblem_; }

private:
    // False at the end of the payload or when the producer must stop.
    bool Refill() {
        if (stopped_) {
            return false;
        }
        if (delivered_ == source_.size()) {
            CheckNoGrowth();
            return false;
        }
        pending_.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(kChunkBytes, source_.size() - delivered_)));
        const std::int64_t n = ReadChunk(pending_.data(), pending_.size());
        if (n <= 0) {
            return false;
        }
        pending_.resize(static_cast<std::size_t>(n));
        offset_ = 0;
        return true;
    }

    // Reads and enciphers up to n bytes of the source into buf, then pumps events and reads
    // the abort flag; -1 when the producer must stop (an abort stops at the next call, so the
    // chunk in hand still counts).
    std::int64_t ReadChunk(std::uint8_t* buf, std::size_t n) {
        const std::int64_t got = source_.Read(buf, n, &readProblem_);
        if (got <= 0) {
            if (got == 0) {
                readProblem_ = "changed while it was being encrypted";
            }
            stopped_ = true;
            return -1;
        }
        delivered_ += static_cast<std::uint64_t>(got);
        keys_.Encipher(buf, static_cast<std::size_t>(got));
        input_.Advance(static_cast<std::uint64_t>(got));
        s_.ui.pumpEvents();
        if (s_.AbortRequested) {
            aborted_ = true;
            stopped_ = true;
        }
        return got;
    }

    // The archive must hold exactly the bytes the source has: a file that grew while it was
    // read is not taken for encrypted.
    void CheckNoGrowth() {
        std::uint8_t probe = 0;
        if (source_.Read(&probe, 1, &readProblem_) != 0) {
            readProblem_ = "changed while it was being encrypted";
            stopped_ = true;
        }
    }

    Session& s_;
    SourceFile& source_;
    InputInHand input_;
    KeyStream keys_;
    std::vector<std::uint8_t> pending_;
    std::size_t offset_ = 0;
    std::uint64_t delivered_ = 0;
    bool stopped_ = false;
    bool aborted_ = false;
    std::string readProblem_;
};

enum class WriteOutcome { Written, Aborted, BadSource, Failed };

WriteOutcome WriteArchive(Session& s, SourceFile& source, const FileHeader& header, int archiveFd,
                          std::string* problem) {
    const auto headerBytes = EncodeHeader(header);
    const std::uint64_t entrySize = headerBytes.size() + source.size();
    PayloadProducer producer(s, source, headerBytes);
    const zip::WriteResult r = zip::WriteSingleEntryArchive(
        archiveFd, zip::kEntryName, entrySize, s.options.Compression,
        [&producer](std::uint8_t* buf, std::size_t cap) { return producer(buf, cap); });
    if (producer.aborted()) {
        return WriteOutcome::Aborted;
    }
    if (!producer.readProblem().empty()) {
        *problem = producer.readProblem();
        return WriteOutcome::BadSource;
    }
    if (!r.ok) {
        *problem = r.sysErrno != 0 ? ErrnoText(r.sysErrno) : r.error;
        return WriteOutcome::Failed;
    }
    // The abort button may have been pressed during the last pump.
    return s.AbortRequested ? WriteOutcome::Aborted : WriteOutcome::Written;
}

enum class SourceDeletion { Deleted, Kept, Fatal };

// Deletes the source once its archive is safely on disk.
SourceDeletion DeleteSourceFile(Session& s, const SourceFile& source, const std::string& path) {
    if (!StillTheFileRead(path, source.identity())) {
        // Replaced or changed since it was read: the archive does not hold what is there now.
        LogBadInput(s, path, "changed while it was being encrypted and has not been deleted");
        return SourceDeletion::Kept;
    }
    if (DeleteChecked(s.ui, path) != DeleteResult::Deleted) {
        DeletionError(s, path);
        return SourceDeletion::Fatal;
    }
    AggiungiLog(s.ui, path + " deleted as required");
    return SourceDeletion::Deleted;
}

}  // namespace

FileOutcome Crypta(Session& s, const std::string& NomeFile) {
    std::string storedName;
    if (RefuseName(s, NomeFile, &storedName)) {
        return FileOutcome::NameRefused;
    }
    s.ui.viewEvent(ViewEvent::TimerOff);
    const FileHeader header = MakeHeader(s.keys, storedName, s.ui.now());
    const std::string OutputPath = EncryptOutputName(NomeFile, s.options.DestinationFolder);
    if (WrittenEarlierInRun(s, OutputPath)) {
        AggiungiLog(s.ui, OutputPath + " already exists and has been preserved");
        return FileOutcome::OutputExists;
    }

    SourceFile source;
    std::string problem;
    if (!source.Open(NomeFile, &problem)) {
        LogBadInput(s, NomeFile, problem);
        return FileOutcome::BadInput;
    }
    SafeOutput output;
    int err = 0;
    if (!output.Create(OutputPath, source.identity().permissions(), &err)) {
        TrappedError(s, ErrnoText(err) + " (" + OutputPath + ")", kProcedure);
        return FileOutcome::Fatal;
    }

    s.ui.viewEvent(ViewEvent::TimerOn);
    AggiungiLog(s.ui, "Encrypting " + NomeFile);
    const WriteOutcome written = WriteArchive(s, source, header, output.descriptor(), &problem);
    s.ui.viewEvent(ViewEvent::TimerOff);
    if (written == WriteOutcome::BadSource) {
        LogBadInput(s, NomeFile, problem);
        return FileOutcome::BadInput;
    }
    if (written == WriteOutcome::Failed) {
        output.Discard();
        TrappedError(s, problem + " (" + OutputPath + ")", kProcedure);
        return FileOutcome::Fatal;
    }

    const bool aborted = written == WriteOutcome::Aborted;
    SourceDeletion deletion = SourceDeletion::Deleted;
    if (!aborted) {
        switch (CommitOutput(s, output, kProcedure)) {
            case CommitOutcome::Done:
                break;
            case CommitOutcome::Exists:
                AggiungiLog(s.ui, OutputPath + " already exists and has been preserved");
                return FileOutcome::OutputExists;
            case CommitOutcome::Fatal:
                return FileOutcome::Fatal;
        }
        if (s.options.DeleteSource) {
            deletion = DeleteSourceFile(s, source, NomeFile);
            if (deletion == SourceDeletion::Fatal) {
                return FileOutcome::Fatal;
            }
        }
    }
    s.ui.viewEvent(ViewEvent::TimerOn);
    AggiungiLog(s.ui, FileEntry(s.ui.now(), NomeFile + " Encrypted in " + OutputPath));
    if (aborted) {
        AggiungiLog(s.ui, "Aborted Procedure");
        return FileOutcome::Aborted;
    }
    // The archive is good, but the source it was asked to remove is not the file it read.
    return deletion == SourceDeletion::Kept ? FileOutcome::BadInput : FileOutcome::Encrypted;
}

}  // namespace tarvok
