/*
 * Deflates the entry as a raw stream and writes each output chunk to fd as soon as it is produced,
 * counting the bytes in compressed_. feed hands every input piece to drain, which calls deflate
 * until zlib leaves output space unused; a zero-length piece finishes the stream. The first piece
 * of at least 64 KiB is also compressed alone with the run-length strategy. If that result is
 * about as small, deflateParams switches the live stream to Z_RLE, and the output of the switch is
 * written too.
 */
#include "zip/ZipDeflater.h"

#include <memory>

#include "common/ChunkSize.h"
#include "os/FileIo.h"
#include "zip/ZipArchive.h"

namespace tarvok::zip {

Deflater::Deflater() {
    // Window bits -15 give raw deflate with no zlib header, as ZIP entries hold it; ok_ lets the
    // destructor end only a stream that started.
    ok_ = deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

Deflater::~Deflater() {
    if (ok_) {
        deflateEnd(&z_);
    }
}

bool Deflater::feed(int fd, std::uint8_t* out, const std::uint8_t* in, std::size_t n, int* err) {
    // The first piece large enough to judge by (the producer's first is often a header).
    const bool probe = !probed_ && n >= kProbeFrom;
    probed_ = probed_ || probe;
    const std::uint64_t before = compressed_;
    z_.next_in = const_cast<Bytef*>(in);
    z_.avail_in = static_cast<uInt>(n);
    if (!drain(fd, out, n == 0 ? Z_FINISH : Z_NO_FLUSH, err)) {
        return false;
    }
    if (probe && runsDoAsWell(in, n, compressed_ - before)) {
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(kChunkBytes);
        deflateParams(&z_, 1, Z_RLE);
        const std::size_t produced = kChunkBytes - z_.avail_out;
        compressed_ += produced;
        return WriteAll(fd, out, produced, err);
    }
    return true;
}

bool Deflater::drain(int fd, std::uint8_t* out, int flush, int* err) {
    do {
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(kChunkBytes);
        deflate(&z_, flush);
        const std::size_t produced = kChunkBytes - z_.avail_out;
        if (!WriteAll(fd, out, produced, err)) {
            return false;
        }
        compressed_ += produced;
    } while (z_.avail_out == 0);
    return true;
}

bool Deflater::runsDoAsWell(const std::uint8_t* in, std::size_t n, std::uint64_t level1) {
    z_stream probe{};
    if (deflateInit2(&probe, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
        return false;
    }
    const uLong bound = deflateBound(&probe, static_cast<uLong>(n));
    const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    probe.next_in = const_cast<Bytef*>(in);
    probe.avail_in = static_cast<uInt>(n);
    probe.next_out = out.get();
    probe.avail_out = static_cast<uInt>(bound);
    deflate(&probe, Z_FINISH);
    const std::uint64_t runs = probe.total_out;
    deflateEnd(&probe);
    // For example, with 32,000 bytes emitted so far at level 1, the run-length result passes at up
    // to 32,000 + 2,000 + 1,024 = 35,024 bytes.
    return runs <= level1 + level1 / 16 + 1024;
}

}  // namespace tarvok::zip
