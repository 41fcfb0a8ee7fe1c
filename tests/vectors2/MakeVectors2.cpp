// Writes the Tarvok 2 vectors of tests/data/vectors2: good files made by the format's writer
// under test parameters (t = 1, m = 8192, 64 KiB chunks), and bad ones made from them by
// changing bytes here, each listed in EXPECTED with its outcome and why; with --keyfiles, only
// the files that need keyfiles, their keyfiles, and KEYFILES. Run it again only to renew the
// files: the salts and nonces are random.
//   tarvok_make_vectors2 [--keyfiles] OUTPUT_FOLDER

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "formats/tvk2/ChunkCipher.h"
#include "formats/tvk2/Tvk2Format.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Keyfiles.h"
#include "formats/tvk2/Tvk2Keys.h"

namespace {

using namespace tarvok;
using namespace tarvok::tvk2;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPassword = "vector password";
constexpr std::uint8_t kChunkExponent = 16;
constexpr std::size_t kChunk = std::size_t{1} << kChunkExponent;
constexpr std::size_t kSealed = kChunk + kTagBytes;
constexpr std::int64_t kModified = 1234567890123456789;

class MemorySource : public PlainSource {
public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::int64_t read(std::uint8_t* buf, std::size_t n) override {
        n = std::min(n, bytes_.size() - at_);
        if (n == 0) {
            return 0;
        }
        std::memcpy(buf, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t modifiedNs() const override { return kModified; }

private:
    Bytes bytes_;
    std::size_t at_ = 0;
};

Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    }
    return b;
}

// One file, sealed by the format's own writer.
Bytes Encrypt(KeyCache& keys, const std::string& name, const Bytes& plain,
              KdfCost cost = {1, kMinMemoryKiB}) {
    const std::string tmp = std::tmpnam(nullptr);
    std::FILE* f = std::fopen(tmp.c_str(), "w+b");
    Tvk2Format format(keys, WriteParameters{cost, kChunkExponent});
    MemorySource source(plain);
    if (format.write(fileno(f), name, source).status != WriteStatus::Written) {
        std::cerr << "cannot write " << name << "\n";
        std::exit(1);
    }
    std::fflush(f);
    std::ifstream in(tmp, std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fclose(f);
    std::remove(tmp.c_str());
    return out;
}

// Opens chunk index of file with its own keys and seals it again with the given mark.
void Reseal(KeyCache& keys, Bytes& file, std::size_t index, std::size_t sealedBytes, bool last,
            bool wasLast) {
    HeaderBytes hb{};
    std::copy_n(file.begin(), kHeaderBytes, hb.begin());
    Header h;
    DecodeHeader(hb, &h);
    const FileKeys fk = DeriveFileKeys(*keys.masterFor(h.salt, h.cost), h.nonce);
    ChunkCipher opener(fk.payload, ChunkCipher::Direction::Open);
    ChunkCipher sealer(fk.payload, ChunkCipher::Direction::Seal);
    std::uint8_t* at = file.data() + kHeaderBytes + index * kSealed;
    Bytes plain(sealedBytes - kTagBytes);
    if (!opener.open(index, wasLast, at, plain.size(), at + plain.size(), plain.data()) ||
        !sealer.seal(index, last, plain.data(), plain.size(), at)) {
        std::cerr << "cannot reseal\n";
        std::exit(1);
    }
}

struct Writer {
    std::string folder;
    std::ofstream expected;

    void Add(const std::string& file, const Bytes& bytes, const std::string& outcome,
             const std::string& text, const std::string& why) {
        std::ofstream(folder + "/" + file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        expected << "# " << why << "\n" << file << " " << outcome << " " << text << "\n";
    }
    void Plain(const std::string& file, const Bytes& bytes) {
        std::ofstream(folder + "/" + file + ".plain", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
};

Bytes With(Bytes b, std::size_t at, std::uint8_t value) {
    b[at] = value;
    return b;
}

Bytes Flip(Bytes b, std::size_t at, int bit = 0) {
    b[at] ^= static_cast<std::uint8_t>(1 << bit);
    return b;
}

Bytes Cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

Bytes U32At(Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    return b;
}

void WriteVectors(const std::string& folder) {
    KeyCache keys;
    keys.setPassword(kPassword);
    keys.startEncryptionRun();
    Writer w{folder, std::ofstream(folder + "/EXPECTED")};
    w.expected << "# <file> <outcome> <text>, each under a comment that says why; password \""
               << kPassword << "\"; written by tarvok_make_vectors2\n";

    const std::string name = "report.doc";
    const std::size_t prefix = 2 + name.size() + 8;
    const Bytes small = Pattern(1000, 1);
    const Bytes one = Pattern(kChunk - prefix, 2);      // the stream fills exactly one chunk
    const Bytes two = Pattern(kChunk - prefix + 1, 3);  // one byte into a second chunk
    const Bytes three = Pattern(2 * kChunk + 500, 4);
    const Bytes goodSmall = Encrypt(keys, name, small);
    const Bytes goodOne = Encrypt(keys, name, one);
    const Bytes goodTwo = Encrypt(keys, name, two);
    const Bytes goodThree = Encrypt(keys, name, three);
    const std::string out = "[Decrypted]" + name;

    w.Add("good.tvk", goodSmall, "Decrypted", out, "a small file decrypts to its bytes");
    w.Plain("good.tvk", small);
    w.Add("good-one-chunk.tvk", goodOne, "Decrypted", out,
          "a stream of exactly one chunk: that chunk is the last");
    w.Plain("good-one-chunk.tvk", one);
    w.Add("good-two-chunks.tvk", goodTwo, "Decrypted", out,
          "one byte more makes a second, one-byte last chunk");
    w.Plain("good-two-chunks.tvk", two);
    w.Add("good-three-chunks.tvk", goodThree, "Decrypted", out, "three chunks in order");
    w.Plain("good-three-chunks.tvk", three);
    const Bytes empty;
    w.Add("good-empty.tvk", Encrypt(keys, "empty.txt", empty), "Decrypted", "[Decrypted]empty.txt",
          "an empty file: the stream holds only the name and time");
    w.Plain("good-empty.tvk", empty);
    const std::string cyrillic = "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt";
    w.Add("good-any-script.tvk", Encrypt(keys, cyrillic, small), "Decrypted",
          "[Decrypted]" + cyrillic, "a name outside Windows-1252 is stored as UTF-8");
    w.Plain("good-any-script.tvk", small);

    w.Add("zero-bytes.tvk", {}, "BadInput", "is not a Tarvok file",
          "an empty file starts as neither format");
    w.Add("header-truncated.tvk", Cut(goodSmall, 60), "BadInput",
          "is a corrupt Tarvok 2 file (its header is incomplete)", "cut inside the header");
    w.Add("header-only.tvk", Cut(goodSmall, kHeaderBytes), "BadInput",
          "is a corrupt Tarvok 2 file (it holds no payload)", "a header and no chunk at all");
    w.Add("payload-truncated.tvk", Cut(goodThree, goodThree.size() - 100), "BadInput",
          "is a corrupt Tarvok 2 file (chunk 2 does not open)",
          "cut inside the last chunk: its tag no longer fits");
    w.Add("last-chunk-dropped.tvk", Cut(goodThree, kHeaderBytes + 2 * kSealed), "BadInput",
          "is a corrupt Tarvok 2 file (chunk 1 does not open)",
          "the last chunk missing: chunk 1 is not marked last");
    Bytes empties = goodOne;
    empties.insert(empties.end(), kTagBytes, 0);
    w.Add("empty-last-chunk.tvk", empties, "BadInput",
          "is a corrupt Tarvok 2 file (its last chunk holds no plaintext)",
          "a chunk of a tag alone after the data");
    Bytes trailing = goodSmall;
    trailing.push_back(0);
    w.Add("trailing-byte.tvk", trailing, "BadInput",
          "is a corrupt Tarvok 2 file (chunk 0 does not open)",
          "one byte after the last chunk changes where it ends");
    Bytes trailingChunk = goodTwo;
    trailingChunk.insert(trailingChunk.end(), goodTwo.end() - 17, goodTwo.end());
    w.Add("trailing-chunk.tvk", trailingChunk, "BadInput",
          "is a corrupt Tarvok 2 file (chunk 1 does not open)",
          "a copy of the last chunk appended: the real last chunk is not last any more");
    Bytes swapped = goodThree;
    std::swap_ranges(swapped.begin() + kHeaderBytes, swapped.begin() + kHeaderBytes + kSealed,
                     swapped.begin() + kHeaderBytes + kSealed);
    w.Add("chunks-swapped.tvk", swapped, "BadInput",
          "is a corrupt Tarvok 2 file (chunk 0 does not open)",
          "chunks 0 and 1 swapped: each chunk's index is in its nonce");
    Bytes unmarked = goodOne;
    Reseal(keys, unmarked, 0, kSealed, false, true);
    w.Add("last-chunk-unmarked.tvk", unmarked, "BadInput",
          "is a corrupt Tarvok 2 file (chunk 0 does not open)",
          "the only chunk sealed as not last: the file could have been cut");
    Bytes markedEarly = goodThree;
    Reseal(keys, markedEarly, 0, kSealed, true, false);
    w.Add("first-chunk-marked-last.tvk", markedEarly, "BadInput",
          "is a corrupt Tarvok 2 file (chunk 0 does not open)",
          "chunk 0 of three sealed as last: whatever follows it is refused");

    w.Add("flip-magic.tvk", Flip(goodSmall, 3), "BadInput", "is not a Tarvok file",
          "a flipped magic bit: neither Tarvok 2 nor a ZIP archive");
    w.Add("flip-version.tvk", With(goodSmall, kVersionAt, 3), "BadInput",
          "uses an unsupported format version (3)", "a version this reader does not know");
    w.Add("flip-kdf.tvk", With(goodSmall, kKdfAt, kKdfArgon2idWithKeyfiles), "BadInput",
          "has key derivation parameters out of range",
          "the key derivation with keyfiles, and no keyfile counted");
    w.Add("flip-cipher.tvk", With(goodSmall, kCipherAt, 0), "BadInput",
          "uses an unsupported cipher (0)", "a cipher id other than ChaCha20-Poly1305");
    w.Add("chunk-exponent-15.tvk", With(goodSmall, kChunkExponentAt, 15), "BadInput",
          "has a chunk size out of range", "chunks below 64 KiB are refused");
    w.Add("chunk-exponent-25.tvk", With(goodSmall, kChunkExponentAt, 25), "BadInput",
          "has a chunk size out of range", "chunks above 16 MiB are refused");
    w.Add("flip-chunk-exponent.tvk", With(goodSmall, kChunkExponentAt, 17), "WrongPassword", "-",
          "an in-range chunk size that was not written: the MAC does not match");
    w.Add("iterations-0.tvk", U32At(goodSmall, kIterationsAt, 0), "BadInput",
          "has key derivation parameters out of range", "zero iterations");
    w.Add("iterations-17.tvk", U32At(goodSmall, kIterationsAt, 17), "BadInput",
          "has key derivation parameters out of range", "more iterations than accepted");
    w.Add("memory-8191.tvk", U32At(goodSmall, kMemoryAt, kMinMemoryKiB - 1), "BadInput",
          "has key derivation parameters out of range", "less memory than accepted");
    w.Add("memory-huge.tvk", U32At(goodSmall, kMemoryAt, 0xFFFFFFFF), "BadInput",
          "has key derivation parameters out of range",
          "a hostile memory size is refused before any memory is reserved");
    w.Add("flip-iterations.tvk", Flip(goodSmall, kIterationsAt, 1), "WrongPassword", "-",
          "3 iterations in place of 1: another master key");
    w.Add("flip-memory.tvk", Flip(goodSmall, kMemoryAt), "WrongPassword", "-",
          "one KiB more memory: another master key");
    w.Add("flip-salt.tvk", Flip(goodSmall, kSaltAt + 5), "WrongPassword", "-",
          "a changed salt cannot be told from a wrong password");
    w.Add("flip-nonce.tvk", Flip(goodSmall, kFileNonceAt + 31, 7), "WrongPassword", "-",
          "a changed file nonce gives other file keys: the MAC does not match");
    w.Add("flip-mac.tvk", Flip(goodSmall, kMacAt), "WrongPassword", "-",
          "a changed MAC does not match");
    w.Add("flip-ciphertext.tvk", Flip(goodThree, kHeaderBytes + kSealed + 10), "BadInput",
          "is a corrupt Tarvok 2 file (chunk 1 does not open)",
          "a flipped bit in chunk 1's ciphertext");
    w.Add("flip-tag.tvk", Flip(goodSmall, goodSmall.size() - 1), "BadInput",
          "is a corrupt Tarvok 2 file (chunk 0 does not open)", "a flipped bit in a tag");

    const Bytes unsafe = Encrypt(keys, "../evil.txt", small);
    w.Add("unsafe-name-dotdot.tvk", unsafe, "BadInput", "holds an unsafe stored name",
          "a sealed name with a separator must not lead outside the output folder");
    w.Add("unsafe-name-control.tvk", Encrypt(keys, "a\x1b[2Jb", small), "BadInput",
          "holds an unsafe stored name", "a sealed name with a control character");
    // "report\u202Etxt.exe" reads as "reportexe.txt": a false extension.
    w.Add("unsafe-name-bidi-override.tvk", Encrypt(keys, "report\xE2\x80\xAEtxt.exe", small),
          "BadInput", "holds an unsafe stored name",
          "a sealed name with a bidirectional override that shows a false extension");
    w.Add("unsafe-name-not-utf8.tvk", Encrypt(keys, "caf\xE9.txt", small), "BadInput",
          "holds an unsafe stored name", "a sealed name that is not UTF-8");
    w.Add("unsafe-name-too-long.tvk", Encrypt(keys, std::string(245, 'n'), small), "BadInput",
          "holds an unsafe stored name", "a sealed name of 245 bytes");
    w.Add("empty-name.tvk", Encrypt(keys, "", small), "BadInput", "holds an unsafe stored name",
          "a sealed empty name");
    // The least cost above what Tarvok writes: derived in a blink when a test allows it.
    w.Add("costly-passes.tvk", Encrypt(keys, name, small, {kWrittenIterations + 1, kMinMemoryKiB}),
          "Skipped",
          "was not decrypted: it asks for 8 MiB and 4 passes to derive its key, more than Tarvok "
          "writes (256 MiB, 3 passes); allow it with --allow-costly-keys",
          "a key costlier than Tarvok writes (one pass more) is derived only when the run allows "
          "it");
    w.Plain("costly-passes.tvk", small);
}

Bytes Keyfile(const std::string& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The keys of the keyfiles named, as a run that was given them holds them.
void UseKeyfiles(KeyCache& keys, const std::string& folder, const std::vector<std::string>& names) {
    std::vector<Key> digests(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!DigestKeyfile(folder + "/" + names[i], &digests[i]).empty()) {
            std::cerr << "cannot read " << names[i] << "\n";
            std::exit(1);
        }
    }
    keys.setKeyfiles(std::move(digests));
}

// The vectors of files that need keyfiles, in KEYFILES: <file> <keyfiles given, "," between,
// "-" for none> <outcome> <text>.
void WriteKeyfileVectors(const std::string& folder) {
    Writer w{folder, std::ofstream(folder + "/KEYFILES")};
    w.expected << "# <file> <keyfiles given> <outcome> <text>, each under a comment that says "
                  "why; password \""
               << kPassword << "\"; written by tarvok_make_vectors2 --keyfiles\n";
    const Bytes a = Keyfile(folder, "keyfile-a.bin", Pattern(32, 11));
    Keyfile(folder, "keyfile-b.jpg", Pattern(70000, 12));
    Keyfile(folder, "keyfile-a-changed.bin", Flip(a, 31, 7));
    const Bytes small = Pattern(1000, 1);
    const std::string name = "report.doc";
    const std::string out = "[Decrypted]" + name;

    KeyCache keys;
    keys.setPassword(kPassword);
    keys.startEncryptionRun();
    UseKeyfiles(keys, folder, {"keyfile-a.bin", "keyfile-b.jpg"});
    const Bytes two = Encrypt(keys, name, small);
    UseKeyfiles(keys, folder, {"keyfile-a.bin"});
    const Bytes one = Encrypt(keys, name, small);

    const auto add = [&](const std::string& file, const Bytes& bytes, const std::string& given,
                         const std::string& outcome, const std::string& text,
                         const std::string& why) {
        std::ofstream(folder + "/" + file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        w.expected << "# " << why << "\n"
                   << file << " " << given << " " << outcome << " " << text << "\n";
    };
    w.Plain("two-keyfiles.tvk", small);
    w.Plain("one-keyfile.tvk", small);
    add("two-keyfiles.tvk", two, "keyfile-a.bin,keyfile-b.jpg", "Decrypted", out,
        "the password and both keyfiles");
    add("two-keyfiles.tvk", two, "keyfile-b.jpg,keyfile-a.bin", "Decrypted", out,
        "the keyfiles in the other order");
    add("one-keyfile.tvk", one, "keyfile-a.bin", "Decrypted", out, "one keyfile");
    add("two-keyfiles.tvk", two, "-", "BadInput", "needs 2 keyfiles",
        "no keyfile given: said so, not taken for a wrong password");
    add("two-keyfiles.tvk", two, "keyfile-a.bin", "BadInput", "needs 2 keyfiles, 1 given",
        "one keyfile of two");
    add("one-keyfile.tvk", one, "keyfile-a.bin,keyfile-b.jpg", "BadInput",
        "needs 1 keyfile, 2 given", "a keyfile too many");
    // good.tvk is the standard set's own, written without keyfiles.
    w.expected << "# a file that needs no keyfile opens with the password alone, keyfiles given "
                  "or not\ngood.tvk keyfile-a.bin Decrypted "
               << out << "\n";
    add("two-keyfiles.tvk", two, "keyfile-a-changed.bin,keyfile-b.jpg", "WrongPassword",
        kWrongPasswordOrKeyfile, "one bit of a keyfile changed: another key");
    add("one-keyfile.tvk", one, "keyfile-b.jpg", "WrongPassword", kWrongPasswordOrKeyfile,
        "the wrong keyfile cannot be told from a wrong password");
    add("keyfiles-count-flipped.tvk", With(two, kKeyfilesAt, 3), "keyfile-a.bin,keyfile-b.jpg",
        "BadInput", "needs 3 keyfiles, 2 given",
        "a changed count asks for keyfiles that are not there");
    add("keyfiles-count-kdf-1.tvk", With(two, kKdfAt, kKdfArgon2id), "keyfile-a.bin,keyfile-b.jpg",
        "BadInput", "has key derivation parameters out of range",
        "keyfiles counted under the key derivation without them");
    add("keyfiles-reserved-byte.tvk", With(two, kReservedAt, 1), "keyfile-a.bin,keyfile-b.jpg",
        "BadInput", "has key derivation parameters out of range",
        "the byte beside the count is not 0");
}

}  // namespace

int main(int argc, char** argv) {
    const bool keyfiles = argc == 3 && std::string(argv[1]) == "--keyfiles";
    if (argc != 2 && !keyfiles) {
        std::cerr << "usage: tarvok_make_vectors2 [--keyfiles] OUTPUT_FOLDER\n";
        return 2;
    }
    if (keyfiles) {
        WriteKeyfileVectors(argv[2]);
    } else {
        WriteVectors(argv[1]);
    }
    return 0;
}
