#include "formats/tvk2/StreamReader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "common/ProblemTexts.h"
#include "common/ReadAhead.h"
#include "common/WorkThenWrite.h"
#include "common/WriteBehind.h"
#include "formats/tvk2/ChunkCipher.h"
#include "formats/tvk2/PlainStream.h"
#include "formats/tvk2/Tvk2Names.h"
#include "os/FileIo.h"

namespace tarvok::tvk2 {

namespace {

constexpr const char* kUnsafeName = "holds an unsafe stored name";

std::string ChunkDoesNotOpen(std::uint64_t index) {
    return CorruptFile("chunk " + std::to_string(index) + " does not open");
}

// An opened Tarvok 2 file: the header is good, chunk 0 opened and named the file. A chunk's
// bytes are handed out only once it has opened, and in order. A large payload's next chunks are
// read and opened ahead, two at once by two workers, which also write them when given a sink
// (each chunk from the worker that opened it, in turn); a small one's are read and opened here,
// one after the other.
class Tvk2PayloadReader : public PayloadReader {
public:
    Tvk2PayloadReader(int fd, FileIdentity identity, const Header& header, const FileKeys& keys,
                      ConsumedBytes consumed)
        : fd_(fd),
          identity_(identity),
          layout_(LayoutOf(identity.size, header.chunkExponent)),
          chunkBytes_(header.chunkBytes()),
          cipher_(keys.payload, ChunkCipher::Direction::Open),
          consumed_(std::move(consumed)) {
        if (readsAhead()) {
            for (auto& opener : openers_) {
                opener = std::make_unique<ChunkCipher>(keys.payload, ChunkCipher::Direction::Open);
            }
        }
    }
    ~Tvk2PayloadReader() override {
        ahead_.reset();  // its workers read through fd_
        CloseFile(fd_);
    }
    Tvk2PayloadReader(const Tvk2PayloadReader&) = delete;
    Tvk2PayloadReader& operator=(const Tvk2PayloadReader&) = delete;

    // Opens chunk 0 and reads the stream's start from it; the problem, or empty.
    std::string start() {
        if (!openNextChunkHere()) {
            return problem_;
        }
        const auto start = DecodeStreamStart(plain_.data(), plain_.size());
        if (!start) {
            return CorruptFile("the first chunk does not hold the name");
        }
        if (!IsSafeName(start->name)) {
            return kUnsafeName;
        }
        start_ = *start;
        offset_ = start->bytes;
        return {};
    }

    std::string storedNameUtf8() const override { return start_.name; }
    std::uint64_t declaredPlainSize() const override { return layout_.plainBytes - start_.bytes; }
    const FileIdentity& identity() const override { return identity_; }
    std::optional<std::int64_t> storedModifiedNs() const override { return start_.modifiedNs; }
    std::string problem() const override { return problem_; }

    std::int64_t read(std::uint8_t* buf, std::size_t cap) override {
        if (readsAhead() && !writesThrough_ && !ahead_ && next_ < layout_.chunks) {
            readAhead({});
        }
        if (ahead_) {
            return readFromAhead(buf, cap);
        }
        while (offset_ == plain_.size()) {
            if (next_ == layout_.chunks) {
                return endsHere() ? 0 : -1;
            }
            // A whole chunk that fits the caller's buffer is opened there, not copied through
            // plain_ (chunk 0, which holds the stream's start, was opened by start()).
            const std::size_t whole = plainSize(next_);
            if (cap >= whole) {
                return openNextChunk(buf) ? static_cast<std::int64_t>(whole) : -1;
            }
            if (!openNextChunkHere()) {
                return -1;
            }
        }
        const std::size_t n = std::min(cap, plain_.size() - offset_);
        std::memcpy(buf, plain_.data() + offset_, n);
        offset_ += n;
        return static_cast<std::int64_t>(n);
    }

    // What is left of chunk 0 is written here, before the workers write the chunks after it.
    bool writeThrough(PlainSink sink) override {
        if (!readsAhead() || ahead_) {
            return false;
        }
        writesThrough_ = true;
        firstLeft_ = plain_.size() - offset_;
        if (firstLeft_ > 0 && !sink(plain_.data() + offset_, firstLeft_, &sinkError_)) {
            sinkFailed_ = true;
            return true;
        }
        offset_ = plain_.size();
        if (next_ < layout_.chunks) {
            readAhead(std::move(sink));
        }
        return true;
    }

    std::int64_t written(int* err) override {
        *err = 0;
        if (sinkFailed_) {
            *err = sinkError_;
            return kSinkFailed;  // nothing follows a chunk that could not be written
        }
        if (firstLeft_ > 0) {
            return static_cast<std::int64_t>(std::exchange(firstLeft_, 0));
        }
        if (!problem_.empty()) {
            return -1;  // nothing follows a chunk that failed
        }
        for (;;) {
            if (next_ == layout_.chunks) {
                return endsHere() ? 0 : -1;
            }
            const ReadAhead::Piece piece = nextPiece();
            if (piece.undelivered) {
                sinkFailed_ = true;
                sinkError_ = piece.deliveryError;
                *err = sinkError_;
                return kSinkFailed;
            }
            if (!piece.ok) {
                return -1;
            }
            if (piece.n > 0) {
                return static_cast<std::int64_t>(piece.n);
            }
        }
    }

    void stopWriting() override { ahead_.reset(); }

private:
    bool readsAhead() const { return WorthWritingBehind(layout_.plainBytes); }

    // Starts the workers on the chunks after the first, each with its own cipher; with a sink,
    // they write what they opened. What is left of chunk 0 is handed out (or written) first.
    void readAhead(PlainSink sink) {
        hand_ = plain_.data();
        handBytes_ = plain_.size();
        ahead_.emplace(
            [this](std::size_t worker, std::uint64_t index, std::uint8_t* buffer, std::size_t* n,
                   std::string* problem) { return fetchChunk(worker, index, buffer, n, problem); },
            next_, layout_.chunks, kChunkWorkers, kWorkBuffers, chunkBytes_ + kTagBytes + 1,
            std::move(sink));
    }

    // The next chunk from the workers, counted as consumed; a broken one sets the problem.
    ReadAhead::Piece nextPiece() {
        ReadAhead::Piece piece = ahead_->next();
        consumed_(sealedSize(next_));
        if (!piece.ok) {
            if (!piece.undelivered) {
                problem_ = piece.problem;
            }
            return piece;
        }
        if (++next_ == layout_.chunks) {
            followed_ = followedAhead_.load();
        }
        return piece;
    }

    // On a worker: reads chunk `index` with its tag (and, after the last one, the byte that must
    // not be there) into buffer and opens it in place; *n bytes of plaintext.
    bool fetchChunk(std::size_t worker, std::uint64_t index, std::uint8_t* buffer, std::size_t* n,
                    std::string* problem) {
        *n = plainSize(index);
        const bool last = index + 1 == layout_.chunks;
        int err = 0;
        const std::int64_t got =
            ReadAt(fd_, buffer, *n + kTagBytes + (last ? 1 : 0), chunkOffset(index), &err);
        if (got < 0) {
            *problem = CannotBeRead(err);
            return false;
        }
        if (static_cast<std::size_t>(got) < *n + kTagBytes) {
            *problem = CorruptFile("it ends too early");
            return false;
        }
        if (last) {
            followedAhead_ = static_cast<std::size_t>(got) > *n + kTagBytes;
        }
        if (!openers_[worker]->open(index, last, buffer, *n, buffer + *n, buffer)) {
            *problem = ChunkDoesNotOpen(index);
            return false;
        }
        return true;
    }

    // Hands out the chunks the workers opened, in order, through the caller's buffer (an empty
    // chunk is passed over: 0 means the end).
    std::int64_t readFromAhead(std::uint8_t* buf, std::size_t cap) {
        if (!problem_.empty()) {
            return -1;  // nothing follows a chunk that failed
        }
        while (offset_ == handBytes_) {
            if (next_ == layout_.chunks) {
                return endsHere() ? 0 : -1;
            }
            const ReadAhead::Piece piece = nextPiece();
            if (!piece.ok) {
                return -1;
            }
            hand_ = piece.data;
            handBytes_ = piece.n;
            offset_ = 0;
        }
        return handOut(buf, cap);
    }

    std::int64_t handOut(std::uint8_t* buf, std::size_t cap) {
        const std::size_t n = std::min(cap, handBytes_ - offset_);
        std::memcpy(buf, hand_ + offset_, n);
        offset_ += n;
        return static_cast<std::int64_t>(n);
    }

    std::uint64_t chunkOffset(std::uint64_t index) const {
        return kHeaderBytes + index * (chunkBytes_ + kTagBytes);
    }

    std::uint64_t sealedSize(std::uint64_t index) const {
        return index + 1 == layout_.chunks ? layout_.lastSealedBytes : chunkBytes_ + kTagBytes;
    }

    std::size_t plainSize(std::uint64_t index) const {
        return static_cast<std::size_t>(sealedSize(index) - kTagBytes);
    }

    // Reads the next chunk's ciphertext into out (room for its plaintext) and its tag beside,
    // then opens it in place: the chunk's bytes are moved once, from the file.
    bool openNextChunk(std::uint8_t* out) {
        const std::uint64_t at = nextChunkOffset();
        const std::size_t n = plainSize(next_);
        std::array<std::uint8_t, kTagBytes> tag{};
        if (!readAll(out, n, at) || !readAll(tag.data(), tag.size(), at + n)) {
            return false;
        }
        return openReadChunk(out, n, tag.data());
    }

    // The next chunk into plain_, to be handed out from its start. Its ciphertext, its tag and,
    // after the last chunk, the byte that must not be there come in one read: a small file is
    // read with one call.
    bool openNextChunkHere() {
        const std::size_t n = plainSize(next_);
        const bool last = next_ + 1 == layout_.chunks;
        plain_.resize(n + kTagBytes + (last ? 1 : 0));
        offset_ = 0;
        std::size_t got = 0;
        if (!readAtLeast(plain_.data(), n + kTagBytes, plain_.size(), nextChunkOffset(), &got)) {
            plain_.clear();
            return false;
        }
        if (last) {
            followed_ = got > n + kTagBytes;
        }
        if (!openReadChunk(plain_.data(), n, plain_.data() + n)) {
            plain_.clear();
            return false;
        }
        plain_.resize(n);
        return true;
    }

    std::uint64_t nextChunkOffset() const { return chunkOffset(next_); }

    // Opens the next chunk in place, its n bytes of ciphertext read into out and its tag at tag.
    bool openReadChunk(std::uint8_t* out, std::size_t n, const std::uint8_t* tag) {
        consumed_(n + kTagBytes);
        const bool last = next_ + 1 == layout_.chunks;
        if (!cipher_.open(next_, last, out, n, tag, out)) {
            problem_ = ChunkDoesNotOpen(next_);
            return false;
        }
        ++next_;
        return true;
    }

    bool readAll(std::uint8_t* out, std::size_t n, std::uint64_t at) {
        std::size_t got = 0;
        return readAtLeast(out, n, n, at, &got);
    }

    // Reads up to most bytes at at; fewer than least is a file that ends too early.
    bool readAtLeast(std::uint8_t* out, std::size_t least, std::size_t most, std::uint64_t at,
                     std::size_t* got) {
        int err = 0;
        const std::int64_t n = ReadAt(fd_, out, most, at, &err);
        if (n < 0) {
            problem_ = CannotBeRead(err);
            return false;
        }
        *got = static_cast<std::size_t>(n);
        if (*got < least) {
            problem_ = CorruptFile("it ends too early");
            return false;
        }
        return true;
    }

    // Nothing may follow the last chunk (bytes appended since the file was opened included).
    bool endsHere() {
        if (followed_ && !*followed_) {
            return true;
        }
        if (followed_) {
            problem_ = CorruptFile("bytes follow its last chunk");
            return false;
        }
        std::uint8_t probe = 0;
        int err = 0;
        if (ReadAt(fd_, &probe, 1, identity_.size, &err) != 0) {
            problem_ = CorruptFile("bytes follow its last chunk");
            return false;
        }
        return true;
    }

    int fd_;
    FileIdentity identity_;
    PayloadLayout layout_;
    std::size_t chunkBytes_;
    ChunkCipher cipher_;
    ConsumedBytes consumed_;
    std::vector<std::uint8_t, WipingAllocator<std::uint8_t>> plain_;
    std::size_t offset_ = 0;  // into plain_, or into hand_ when reading ahead
    std::uint64_t next_ = 0;  // the next chunk to hand out
    // Whether bytes follow the last chunk, once the read of that chunk has looked.
    std::optional<bool> followed_;
    // Reading ahead: the workers' ciphers, what the last chunk's read found after it, the
    // workers, and the opened chunk being handed out.
    std::array<std::unique_ptr<ChunkCipher>, kChunkWorkers> openers_;
    std::atomic<bool> followedAhead_ = false;
    std::optional<ReadAhead> ahead_;
    std::uint8_t* hand_ = nullptr;
    std::size_t handBytes_ = 0;
    // Writing through a sink: what was left of chunk 0 (counted once by written()), and
    // whether a write failed, with its error code.
    bool writesThrough_ = false;
    std::size_t firstLeft_ = 0;
    bool sinkFailed_ = false;
    int sinkError_ = 0;
    StreamStart start_;
    std::string problem_;
};

}  // namespace

std::unique_ptr<PayloadReader> OpenSealedStream(int fd, const FileIdentity& identity,
                                                const Header& header, const FileKeys& keys,
                                                ConsumedBytes consumed, std::string* problem) {
    auto reader =
        std::make_unique<Tvk2PayloadReader>(fd, identity, header, keys, std::move(consumed));
    *problem = reader->start();
    if (!problem->empty()) {
        return nullptr;
    }
    return reader;
}

}  // namespace tarvok::tvk2
