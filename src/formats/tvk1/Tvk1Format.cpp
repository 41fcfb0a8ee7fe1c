#include "formats/tvk1/Tvk1Format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/ChunkSize.h"
#include "common/Cp1252.h"
#include "formats/tvk1/ArchiveHeader.h"
#include "formats/tvk1/ArchiveProblems.h"
#include "formats/tvk1/FileHeader.h"
#include "formats/tvk1/KeyStream.h"
#include "formats/tvk1/StoredNames.h"

namespace tarvok {

using namespace tvk1;

namespace {

// The plaintext is read in pieces of at most a chunk, each followed by the source's event pump
// and abort check.
constexpr std::size_t kPieceBytes = kChunkBytes;

// Hands the archive writer the header, then the enciphered plaintext, one piece at a time.
class EntryProducer {
public:
    EntryProducer(PlainSource& plain, const KeyMaterial& keys, std::vector<std::uint8_t> header)
        : plain_(plain), keys_(keys), pending_(std::move(header)) {}

    std::int64_t operator()(std::uint8_t* buf, std::size_t cap) {
        const std::uint64_t left = plain_.size() - delivered_;
        if (offset_ == pending_.size() && left > 0 &&
            cap >= std::min<std::uint64_t>(kPieceBytes, left)) {
            // Straight into the writer's buffer: one copy of every byte less.
            return deliver(buf, static_cast<std::size_t>(
                                    std::min<std::uint64_t>(std::min(cap, kPieceBytes), left)));
        }
        if (offset_ == pending_.size() && !refill()) {
            return stopped_ ? -1 : 0;
        }
        const std::size_t n = std::min(cap, pending_.size() - offset_);
        std::memcpy(buf, pending_.data() + offset_, n);
        offset_ += n;
        return static_cast<std::int64_t>(n);
    }

private:
    // False at the end of the plaintext or when the writer must stop.
    bool refill() {
        if (stopped_) {
            return false;
        }
        if (delivered_ == plain_.size()) {
            stopped_ = !plain_.endsHere();
            return false;
        }
        pending_.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(kPieceBytes, plain_.size() - delivered_)));
        const std::int64_t n = deliver(pending_.data(), pending_.size());
        if (n <= 0) {
            return false;
        }
        pending_.resize(static_cast<std::size_t>(n));
        offset_ = 0;
        return true;
    }

    std::int64_t deliver(std::uint8_t* buf, std::size_t n) {
        const std::int64_t got = plain_.read(buf, n);
        if (got <= 0) {
            stopped_ = true;
            return -1;
        }
        delivered_ += static_cast<std::uint64_t>(got);
        keys_.encipher(buf, static_cast<std::size_t>(got));
        return got;
    }

    PlainSource& plain_;
    KeyStream keys_;
    std::vector<std::uint8_t> pending_;
    std::size_t offset_ = 0;
    std::uint64_t delivered_ = 0;
    bool stopped_ = false;
};

// The payload of an opened archive, deciphered as it is read.
class Tvk1PayloadReader : public PayloadReader {
public:
    Tvk1PayloadReader(ArchiveHeader header, const KeyMaterial& keys, ConsumedBytes consumed)
        : header_(std::move(header)), keys_(keys), consumed_(std::move(consumed)) {}

    std::string storedNameUtf8() const override {
        return Cp1252ToUtf8(header_.decoded.header.SourceName);
    }
    std::uint64_t declaredPlainSize() const override { return header_.payloadSize(); }
    const FileIdentity& identity() const override { return header_.reader->identity(); }

    std::int64_t read(std::uint8_t* buf, std::size_t cap) override {
        // The payload bytes that came with the header go first, topped up from the entry.
        const std::size_t early = std::min(cap, header_.payloadStart.size() - startOffset_);
        if (early > 0) {
            std::memcpy(buf, header_.payloadStart.data() + startOffset_, early);
            startOffset_ += early;
        }
        std::int64_t n = 0;
        if (early < cap) {
            n = header_.reader->read(buf + early, cap - early);
            if (n < 0) {
                return -1;
            }
            consumed_(static_cast<std::uint64_t>(n));
        }
        const std::size_t total = early + static_cast<std::size_t>(n);
        keys_.decipher(buf, total);
        return static_cast<std::int64_t>(total);
    }

    std::string problem() const override { return ArchiveReadProblem(*header_.reader); }

private:
    ArchiveHeader header_;
    KeyStream keys_;
    ConsumedBytes consumed_;
    std::size_t startOffset_ = 0;
};

}  // namespace

NameProblem Tvk1Format::storedNameOf(std::string_view sourcePath, std::string* stored) const {
    return tvk1::StoredNameOf(sourcePath, stored);
}

std::string Tvk1Format::nameProblemText(NameProblem problem) const {
    return problem == NameProblem::TooLong
               ? "File name length must be less then 60 characters. Please, rename your file"
               : kNameNotStorableText;
}

bool Tvk1Format::canStoreName(std::string_view utf8) const {
    const auto stored = Utf8ToCp1252(utf8);
    return stored && IsSafeStoredName(*stored);
}

WriteOutcome Tvk1Format::write(int fd, std::string_view storedName, PlainSource& plain) {
    const auto header = EncodeHeader(MakeHeader(keys_, storedName, stamp_));
    const std::uint64_t entrySize = header.size() + plain.size();
    EntryProducer producer(plain, keys_, header);
    const zip::WriteResult r = zip::WriteSingleEntryArchive(
        fd, zip::kEntryName, entrySize, compression_,
        [&producer](std::uint8_t* buf, std::size_t cap) { return producer(buf, cap); });
    WriteOutcome out;
    if (r.ok) {
        out.status = WriteStatus::Written;
    } else if (r.stoppedByProducer) {
        out.status = WriteStatus::StoppedBySource;
    } else {
        out.sysErrno = r.sysErrno;
        out.detail = r.error;
    }
    return out;
}

OpenedPayload Tvk1Format::open(const std::string& path, const ConsumedBytes& consumed) {
    return opened(ReadArchiveHeader(path, consumed), consumed);
}

OpenedPayload Tvk1Format::openDescriptor(int fd, const ConsumedBytes& consumed) {
    return opened(ReadArchiveHeader(fd, consumed), consumed);
}

OpenedPayload Tvk1Format::opened(ArchiveHeader header, const ConsumedBytes& consumed) const {
    OpenedPayload out;
    if (!header.ok()) {
        out.problem = header.problem;
        return out;
    }
    if (!IsSafeStoredName(header.decoded.header.SourceName)) {
        out.problem = UnsafeNameProblem();
        return out;
    }
    // No password table: the run's password is one the code page cannot hold, so it cannot be
    // this file's.
    const bool fits = keys_.passwordLen() > 0 && PasswordMatches(header.decoded.header, keys_);
    if (!fits) {
        out.verdict = OpenVerdict::WrongPassword;
        out.nameWithoutKey = Cp1252ToUtf8(header.decoded.header.SourceName);
        return out;
    }
    out.verdict = OpenVerdict::Ready;
    out.reader = std::make_unique<Tvk1PayloadReader>(std::move(header), keys_, consumed);
    return out;
}

}  // namespace tarvok
