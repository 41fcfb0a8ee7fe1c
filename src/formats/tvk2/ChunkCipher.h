#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/tvk2/Tvk2Keys.h"

struct evp_cipher_ctx_st;

namespace tarvok::tvk2 {

// ChaCha20-Poly1305 (RFC 8439) over the payload's chunks, from OpenSSL's libcrypto (measured
// here at more than twice libsodium's speed). Chunk i's nonce is i as an 11-byte big-endian
// number and one byte that marks the last chunk; no additional data.
class ChunkCipher {
public:
    enum class Direction { Seal, Open };
    ChunkCipher(const Key& payloadKey, Direction direction);
    ~ChunkCipher();
    ChunkCipher(const ChunkCipher&) = delete;
    ChunkCipher& operator=(const ChunkCipher&) = delete;

    bool ok() const { return ctx_ != nullptr; }

    // n bytes of plaintext into out: n bytes of ciphertext and the tag. out may be plain
    // itself (with room for the tag after it).
    bool seal(std::uint64_t index, bool last, const std::uint8_t* plain, std::size_t n,
              std::uint8_t* out);
    // n bytes of ciphertext and their tag into out: n bytes of plaintext; out may be the
    // ciphertext itself. False when the chunk does not open with this index and mark; out then
    // holds none of its bytes.
    bool open(std::uint64_t index, bool last, const std::uint8_t* ciphertext, std::size_t n,
              const std::uint8_t* tag, std::uint8_t* out);

private:
    evp_cipher_ctx_st* ctx_ = nullptr;
};

}  // namespace tarvok::tvk2
