/*
 * Encodes and decodes Tarvok 2's fixed-size header, derives the payload's chunk layout from the
 * file size, and builds the problem texts for bad headers and costly key derivations. ReadHeader
 * reads the header from offset 0 and hands it to DecodeHeader. DecodeHeader checks the magic,
 * version, key derivation and cipher in that order, then the ranges, and copies salt, nonce and
 * MAC only once every check passes. EncodeHeader writes the same offsets, iterations in two
 * little-endian bytes and memory in four.
 */
#include "formats/tvk2/Tvk2Header.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/LittleEndian.h"
#include "common/ProblemTexts.h"
#include "os/FileIo.h"

namespace tarvok::tvk2 {

namespace {

// Widths of the little-endian iteration and memory fields.
constexpr std::size_t kU16Bytes = 2;
constexpr std::size_t kU32Bytes = 4;

void PutU32(std::uint8_t* at, std::uint32_t v) {
    PutLittleEndian(at, v, kU32Bytes);
}

std::uint32_t GetU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(GetLittleEndian(at, kU32Bytes));
}

// Keyfiles are named by the key derivation and counted: the one without keyfiles counts none,
// the one with them at least one, and the byte beside the count stays 0.
bool KeyfilesAgree(const HeaderBytes& bytes) {
    // E.g. the plain key derivation with a count of 2 fails, as does the keyfile one with a count
    // of 0.
    const bool needsKeyfiles = bytes[kKdfAt] == kKdfArgon2idWithKeyfiles;
    return bytes[kReservedAt] == 0 && needsKeyfiles == (bytes[kKeyfilesAt] > 0);
}

// KiB in whole MiB where they are: 262145 KiB must not read as 256 MiB.
std::string MemoryText(std::uint32_t memoryKiB) {
    constexpr std::uint32_t kKiBPerMiB = 1024;
    // E.g. 262144 KiB gives "256 MiB", while 1536 KiB stays "1536 KiB" instead of a fraction.
    if (memoryKiB % kKiBPerMiB == 0) {
        return std::to_string(memoryKiB / kKiBPerMiB) + " MiB";
    }
    return std::to_string(memoryKiB) + " KiB";
}

std::string PassesText(std::uint32_t iterations) {
    // Only 1 takes the singular: 0 and 3 read "0 passes" and "3 passes".
    return std::to_string(iterations) + (iterations == 1 ? " pass" : " passes");
}

}  // namespace

HeaderBytes EncodeHeader(const Header& header) {
    // Zero-filled, so any byte not set below stays 0, as KeyfilesAgree requires of the reserved
    // byte.
    HeaderBytes out{};
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    out[kVersionAt] = kFormatVersion;
    out[kKdfAt] = header.keyfiles > 0 ? kKdfArgon2idWithKeyfiles : kKdfArgon2id;
    out[kCipherAt] = kCipherChaCha20Poly1305;
    out[kChunkExponentAt] = header.chunkExponent;
    PutLittleEndian(&out[kIterationsAt], header.cost.iterations, kU16Bytes);
    out[kKeyfilesAt] = header.keyfiles;
    PutU32(&out[kMemoryAt], header.cost.memoryKiB);
    std::copy(header.salt.begin(), header.salt.end(), out.begin() + kSaltAt);
    std::copy(header.nonce.begin(), header.nonce.end(), out.begin() + kFileNonceAt);
    // The MAC is copied as given; write() overwrites this slot after encoding.
    std::copy(header.mac.begin(), header.mac.end(), out.begin() + kMacAt);
    return out;
}

PayloadLayout LayoutOf(std::uint64_t fileBytes, std::uint8_t chunkExponent) {
    PayloadLayout layout;
    // A file no larger than the header gets a layout with no chunks.
    if (fileBytes <= kHeaderBytes) {
        return layout;
    }
    const std::uint64_t payload = fileBytes - kHeaderBytes;
    const std::uint64_t sealedChunk = (std::uint64_t{1} << chunkExponent) + kTagBytes;
    // Ceiling division: with sealed chunks of S = 2^e plus a tag, a payload of 2S + 5 bytes gives
    // 3 chunks.
    layout.chunks = (payload + sealedChunk - 1) / sealedChunk;
    // The last chunk takes the remainder, from 1 to S bytes: 5 in that example.
    layout.lastSealedBytes = payload - (layout.chunks - 1) * sealedChunk;
    // One tag per chunk is removed: that payload holds 2S + 5 − 3 tags of plaintext.
    layout.plainBytes = payload - layout.chunks * kTagBytes;
    return layout;
}

bool HasMagic(const std::uint8_t* bytes, std::size_t n) {
    // A buffer shorter than the magic never matches, so a short read can be tested too.
    return n >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes);
}

std::string DecodeHeader(const HeaderBytes& bytes, Header* header) {
    if (!HasMagic(bytes.data(), bytes.size())) {
        return kNotTarvokFile;
    }
    if (bytes[kVersionAt] != kFormatVersion) {
        return "uses an unsupported format version (" + std::to_string(bytes[kVersionAt]) + ")";
    }
    if (bytes[kKdfAt] != kKdfArgon2id && bytes[kKdfAt] != kKdfArgon2idWithKeyfiles) {
        return "uses an unsupported key derivation (" + std::to_string(bytes[kKdfAt]) + ")";
    }
    if (bytes[kCipherAt] != kCipherChaCha20Poly1305) {
        return "uses an unsupported cipher (" + std::to_string(bytes[kCipherAt]) + ")";
    }
    // The fields are read before their range checks; on any error the header may hold some of
    // them.
    header->chunkExponent = bytes[kChunkExponentAt];
    header->cost.iterations =
        static_cast<std::uint32_t>(GetLittleEndian(&bytes[kIterationsAt], kU16Bytes));
    header->keyfiles = bytes[kKeyfilesAt];
    header->cost.memoryKiB = GetU32(&bytes[kMemoryAt]);
    // The chunk size is checked before the cost, so a file with both out of range is reported for
    // its chunk size.
    if (header->chunkExponent < kMinChunkExponent || header->chunkExponent > kMaxChunkExponent) {
        return "has a chunk size out of range";
    }
    if (header->cost.iterations < kMinIterations || header->cost.iterations > kMaxIterations ||
        header->cost.memoryKiB < kMinMemoryKiB || header->cost.memoryKiB > kMaxMemoryKiB ||
        !KeyfilesAgree(bytes)) {
        return "has key derivation parameters out of range";
    }
    std::copy_n(bytes.begin() + kSaltAt, kSaltBytes, header->salt.begin());
    std::copy_n(bytes.begin() + kFileNonceAt, kFileNonceBytes, header->nonce.begin());
    std::copy_n(bytes.begin() + kMacAt, kMacBytes, header->mac.begin());
    return {};
}

std::optional<CostlyKey> CostlyKeyOf(const KdfCost& cost) {
    // Within the written cost on both counts gives nothing; more memory or more passes alone makes
    // the key costly.
    if (cost.memoryKiB <= kWrittenMemoryKiB && cost.iterations <= kWrittenIterations) {
        return std::nullopt;
    }
    // The first text is the cost asked, the second the cost Tarvok writes.
    return CostlyKey{MemoryText(cost.memoryKiB) + " and " + PassesText(cost.iterations),
                     MemoryText(kWrittenMemoryKiB) + ", " + PassesText(kWrittenIterations)};
}

std::string CostBeyondWritten(const KdfCost& cost) {
    const auto costly = CostlyKeyOf(cost);
    if (!costly) {
        return {};
    }
    return "asks for a key derivation of " + costly->asked + ", more than Tarvok writes (" +
           costly->written + ")";
}

std::string CorruptFile(const std::string& why) {
    return "is a corrupt Tarvok 2 file (" + why + ")";
}

std::string ReadHeader(int fd, HeaderBytes* bytes, Header* header) {
    int err = 0;
    // One read of the whole header size at offset 0; it may return fewer bytes for a short file.
    const std::int64_t got = ReadAt(fd, bytes->data(), bytes->size(), 0, &err);
    if (got < 0) {
        return CannotBeRead(err);
    }
    if (static_cast<std::size_t>(got) < kHeaderBytes) {
        // A short read that begins with the magic is a truncated Tarvok file; anything shorter
        // than the magic, including an empty file, is not a Tarvok file.
        return HasMagic(bytes->data(), static_cast<std::size_t>(got))
                   ? CorruptFile("its header is incomplete")
                   : kNotTarvokFile;
    }
    return DecodeHeader(*bytes, header);
}

}  // namespace tarvok::tvk2
