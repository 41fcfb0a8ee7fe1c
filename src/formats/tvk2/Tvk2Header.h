#pragma once

// The Tarvok 2 header: 100 bytes before the payload, little-endian, authenticated by its MAC.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/FileFormat.h"

namespace tarvok::tvk2 {

inline constexpr std::array<std::uint8_t, 8> kMagic = {0x89, 0x54, 0x56, 0x4B,
                                                       0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::uint8_t kFormatVersion = 2;
inline constexpr std::uint8_t kKdfArgon2id = 1;
// Argon2id, then the digests of the keyfiles mixed into its output: a reader that knows only
// kKdfArgon2id refuses such a file as one with an unknown key derivation, never opens it wrongly.
inline constexpr std::uint8_t kKdfArgon2idWithKeyfiles = 2;
inline constexpr std::uint8_t kCipherChaCha20Poly1305 = 1;

inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kFileNonceBytes = 32;
inline constexpr std::size_t kMacBytes = 32;
inline constexpr std::size_t kTagBytes = 16;

// Field offsets.
inline constexpr std::size_t kVersionAt = 8;
inline constexpr std::size_t kKdfAt = 9;
inline constexpr std::size_t kCipherAt = 10;
inline constexpr std::size_t kChunkExponentAt = 11;
inline constexpr std::size_t kIterationsAt = 12;  // 2 bytes
inline constexpr std::size_t kReservedAt = 14;    // 0
inline constexpr std::size_t kKeyfilesAt = 15;    // how many keyfiles the key needs
inline constexpr std::size_t kMemoryAt = 16;
inline constexpr std::size_t kSaltAt = 20;
inline constexpr std::size_t kFileNonceAt = 36;
inline constexpr std::size_t kMacAt = 68;
inline constexpr std::size_t kHeaderBytes = 100;
static_assert(kMacAt + kMacBytes == kHeaderBytes);

// Accepted ranges; a header outside them is refused before any memory is reserved for it.
inline constexpr std::uint8_t kMinChunkExponent = 16;
inline constexpr std::uint8_t kMaxChunkExponent = 24;
inline constexpr std::uint32_t kMinIterations = 1;
inline constexpr std::uint32_t kMaxIterations = 16;
inline constexpr std::uint32_t kMinMemoryKiB = 8192;
inline constexpr std::uint32_t kMaxMemoryKiB = 2097152;
inline constexpr std::size_t kMaxKeyfiles = 255;

// What a new file is written with.
inline constexpr std::uint8_t kWrittenChunkExponent = 20;
inline constexpr std::uint32_t kWrittenIterations = 3;
inline constexpr std::uint32_t kWrittenMemoryKiB = 262144;

using Salt = std::array<std::uint8_t, kSaltBytes>;
using FileNonce = std::array<std::uint8_t, kFileNonceBytes>;
using HeaderBytes = std::array<std::uint8_t, kHeaderBytes>;

// The cost of the key derivation: a master key is known by its salt and these.
struct KdfCost {
    std::uint32_t iterations = kWrittenIterations;
    std::uint32_t memoryKiB = kWrittenMemoryKiB;
    auto operator<=>(const KdfCost&) const = default;
};

// How new files are written; tests choose a small cost and chunk.
struct WriteParameters {
    KdfCost cost;
    std::uint8_t chunkExponent = kWrittenChunkExponent;
};

struct Header {
    std::uint8_t chunkExponent = kWrittenChunkExponent;
    KdfCost cost;
    std::uint8_t keyfiles = 0;  // none: the key comes from the password alone
    Salt salt{};
    FileNonce nonce{};
    std::array<std::uint8_t, kMacBytes> mac{};

    std::size_t chunkBytes() const { return std::size_t{1} << chunkExponent; }
};

// How a payload of a given size is cut into sealed chunks (each chunk's ciphertext and tag).
struct PayloadLayout {
    std::uint64_t chunks = 0;
    std::uint64_t lastSealedBytes = 0;
    std::uint64_t plainBytes = 0;  // of the whole plaintext stream
    // At least one chunk, and a last one that holds plaintext.
    bool valid() const { return chunks > 0 && lastSealedBytes > kTagBytes; }
};
PayloadLayout LayoutOf(std::uint64_t fileBytes, std::uint8_t chunkExponent);

// The header's bytes; the MAC field is taken from header.mac.
HeaderBytes EncodeHeader(const Header& header);

// Whether the bytes start with the Tarvok 2 magic.
bool HasMagic(const std::uint8_t* bytes, std::size_t n);

// Decodes and checks magic, version, ids and ranges; the problem in the words that follow the
// file's path in a log line, or empty.
std::string DecodeHeader(const HeaderBytes& bytes, Header* header);

// When a header asks for a costlier key derivation than Tarvok writes (accepted, but it may
// take minutes): what it asks for and what Tarvok writes, in words; nothing for a cost Tarvok
// writes or less.
std::optional<CostlyKey> CostlyKeyOf(const KdfCost& cost);

// The same as the words that follow the file's path, "asks for a key derivation of ...";
// empty for a cost Tarvok writes or less.
std::string CostBeyondWritten(const KdfCost& cost);

// "is a corrupt Tarvok 2 file (why)": the words for a damaged file.
std::string CorruptFile(const std::string& why);

// Reads the header of the file open at fd and decodes it (DecodeHeader); the problem in the
// words that follow the file's path, or empty. Needs no key.
std::string ReadHeader(int fd, HeaderBytes* bytes, Header* header);

}  // namespace tarvok::tvk2
