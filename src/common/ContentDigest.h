#pragma once

// A digest of bytes that arrive in pieces: the plaintext read out of one file against the
// plaintext read back out of another, to know they hold the same content.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct crypto_generichash_blake2b_state;

namespace tarvok {

inline constexpr std::size_t kContentDigestBytes = 32;
using ContentDigestValue = std::array<std::uint8_t, kContentDigestBytes>;

// BLAKE2b-256 over everything added, in order.
class ContentDigest {
public:
    ContentDigest();
    ~ContentDigest();
    ContentDigest(const ContentDigest&) = delete;
    ContentDigest& operator=(const ContentDigest&) = delete;

    void add(const std::uint8_t* data, std::size_t n);
    // The digest of what was added; the object takes no more bytes after it.
    ContentDigestValue finish();

private:
    std::unique_ptr<crypto_generichash_blake2b_state> state_;
};

}  // namespace tarvok
