#include "formats/tvk2/StreamWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/WorkThenWrite.h"
#include "common/WriteBehind.h"
#include "formats/tvk2/ChunkCipher.h"
#include "os/FileIo.h"

namespace tarvok::tvk2 {

namespace {

constexpr const char* kNotSealed = "the payload could not be sealed";

WriteOutcome Failed(int err, std::string detail = {}) {
    WriteOutcome out;
    out.sysErrno = err;
    out.detail = std::move(detail);
    return out;
}

WriteOutcome WithStatus(WriteStatus status) {
    WriteOutcome out;
    out.status = status;
    return out;
}

// Seals the plaintext stream chunk by chunk into fd, after the file's header. A chunk is sealed
// only when it is full or the stream is known to end with it, so the last one carries the mark.
// Each chunk is sealed in place, in the buffer the source filled, and written from there. For a
// large stream the calling thread only reads: two workers seal two chunks at once and a writer
// thread writes them in order, so that reading, sealing and writing into the page cache share
// both cores. A small stream goes out with its header in one write, sealed in this thread.
class ChunkWriter {
public:
    ChunkWriter(int fd, const HeaderBytes& header, const Key& payloadKey, std::size_t chunkBytes,
                std::uint64_t streamBytes)
        : fd_(fd),
          cipher_(payloadKey, ChunkCipher::Direction::Seal),
          chunkBytes_(chunkBytes),
          left_(streamBytes) {
        const std::size_t bufferBytes =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, streamBytes)) + kTagBytes;
        if (WorthWritingBehind(streamBytes)) {
            headerFailed_ = !WriteAll(fd, header.data(), header.size(), &headerErr_);
            for (auto& sealer : sealers_) {
                sealer = std::make_unique<ChunkCipher>(payloadKey, ChunkCipher::Direction::Seal);
            }
            behind_.emplace([fd](const std::uint8_t* data, std::size_t n,
                                 int* err) { return WriteAll(fd, data, n, err); },
                            kChunkWorkers, kWorkBuffers, bufferBytes);
            chunk_ = behind_->acquire();
        } else {
            own_.resize(header.size() + bufferBytes);
            std::copy(header.begin(), header.end(), own_.begin());
            pending_ = header.size();
            chunk_ = own_.data() + pending_;
        }
    }

    // False with the error code when the header could not be written (a large stream's, which
    // goes out first).
    bool headerWritten(int* err) const {
        *err = headerErr_;
        return !headerFailed_;
    }

    // Room left in the chunk being filled.
    std::uint8_t* space() { return chunk_ + filled_; }
    std::size_t room() const {
        return static_cast<std::size_t>(
            std::min<std::uint64_t>(chunkBytes_ - filled_, left_ - filled_));
    }
    bool lastChunkFull() const { return filled_ == left_; }

    // Counts n bytes put at space(); seals and writes the chunk once it is full (but not the
    // stream's last one, which waits for Finish).
    bool added(std::size_t n, int* err) {
        filled_ += n;
        return filled_ < chunkBytes_ || lastChunkFull() || flush(false, err);
    }
    // Seals the last chunk and returns once everything is written.
    bool finish(int* err) { return flush(true, err); }

private:
    bool flush(bool last, int* err) {
        if (!behind_) {
            return sealHere(last, err);
        }
        behind_->submit(chunk_, filled_, sealWork(index_, last));
        ++index_;
        left_ -= filled_;
        filled_ = 0;
        if (last) {
            chunk_ = nullptr;
            return behind_->finish(err);
        }
        chunk_ = behind_->acquire();
        if (chunk_ == nullptr) {
            behind_->finish(err);  // a seal or a write failed: this tells why
            return false;
        }
        return true;
    }

    // A chunk of a small stream, sealed in this thread and written from it (the first one with
    // the header in front of it).
    bool sealHere(bool last, int* err) {
        if (!cipher_.seal(index_, last, chunk_, filled_, chunk_)) {
            *err = 0;
            return false;
        }
        const bool ok = WriteAll(fd_, chunk_ - pending_, pending_ + filled_ + kTagBytes, err);
        ++index_;
        left_ -= filled_;
        filled_ = 0;
        pending_ = 0;
        return ok;
    }

    // Seals chunk `index` on a worker, with that worker's own cipher.
    WorkThenWrite::Work sealWork(std::uint64_t index, bool last) {
        return [this, index, last](std::size_t worker, std::uint8_t* chunk, std::size_t n,
                                   std::size_t* out) {
            *out = n + kTagBytes;
            return sealers_[worker]->seal(index, last, chunk, n, chunk);
        };
    }

    int fd_;
    ChunkCipher cipher_;
    std::array<std::unique_ptr<ChunkCipher>, kChunkWorkers> sealers_;
    std::size_t chunkBytes_;
    std::uint64_t left_;  // of the stream, from the chunk being filled on
    // Declared after the ciphers its workers use, so that it stops before they go.
    std::optional<WorkThenWrite> behind_;
    std::vector<std::uint8_t> own_;  // the one buffer of a stream written in this thread
    std::uint8_t* chunk_ = nullptr;  // a chunk's plaintext, then its ciphertext and tag
    std::size_t pending_ = 0;        // header bytes in front of chunk_, not yet written
    bool headerFailed_ = false;
    int headerErr_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t index_ = 0;
};

}  // namespace

WriteOutcome WriteSealedStream(int fd, const HeaderBytes& header, const Key& payloadKey,
                               std::size_t chunkBytes, const std::vector<std::uint8_t>& start,
                               PlainSource& plain) {
    int err = 0;
    ChunkWriter writer(fd, header, payloadKey, chunkBytes, start.size() + plain.size());
    if (!writer.headerWritten(&err)) {
        return Failed(err);
    }
    for (std::size_t put = 0; put < start.size();) {
        const std::size_t n = std::min(writer.room(), start.size() - put);
        std::memcpy(writer.space(), start.data() + put, n);
        put += n;
        if (!writer.added(n, &err)) {
            return Failed(err, kNotSealed);
        }
    }
    for (std::uint64_t left = plain.size(); left > 0;) {
        const std::int64_t got = plain.read(writer.space(), writer.room());
        if (got <= 0) {
            return WithStatus(WriteStatus::StoppedBySource);
        }
        left -= static_cast<std::uint64_t>(got);
        if (!writer.added(static_cast<std::size_t>(got), &err)) {
            return Failed(err, kNotSealed);
        }
    }
    // The source confirms that it ends here before the last chunk is marked so.
    if (!plain.endsHere()) {
        return WithStatus(WriteStatus::StoppedBySource);
    }
    if (!writer.finish(&err)) {
        return Failed(err, kNotSealed);
    }
    return WithStatus(WriteStatus::Written);
}

}  // namespace tarvok::tvk2
