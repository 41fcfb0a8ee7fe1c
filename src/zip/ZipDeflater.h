#pragma once

#include <cstddef>
#include <cstdint>

#include <zlib.h>

namespace tarvok::zip {

// Deflates the entry at level 1, or with zlib's run-length strategy once the first full chunk
// shows that searching for matches does not pay. On ciphertext of ordinary files it seldom
// does: the key stream hides repeats unless they recur within a few key periods (measured on
// 256 MiB of text: level 1 keeps 86 % of the size at 39 MB/s, run-length 85 % at 69 MB/s);
// highly repetitive files still find their matches at level 1.
class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    bool ok() const { return ok_; }

    // Compresses n bytes (finishing the stream when n == 0) and writes the output to fd.
    bool feed(int fd, std::uint8_t* out, const std::uint8_t* in, std::size_t n, int* err);
    std::uint64_t compressed() const { return compressed_; }

private:
    static constexpr std::size_t kProbeFrom = 64 * 1024;

    bool drain(int fd, std::uint8_t* out, int flush, int* err);
    // Whether the run-length strategy packs the chunk about as small as level 1 did (which,
    // without a flush, has emitted most but not all of it: hence the margin).
    static bool runsDoAsWell(const std::uint8_t* in, std::size_t n, std::uint64_t level1);

    z_stream z_{};
    bool ok_ = false;
    bool probed_ = false;
    std::uint64_t compressed_ = 0;
};

}  // namespace tarvok::zip
