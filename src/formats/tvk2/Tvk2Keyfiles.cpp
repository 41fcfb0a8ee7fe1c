/*
 * Reads, checks and creates keyfiles, and words a mismatch in their count. DigestKeyfile opens a
 * file through SourceFile and streams it through keyed BLAKE2b in 1 MiB locked reads, producing
 * the digest that KeyCache::setKeyfiles takes. KeyfileOpenProblem applies the same open checks and
 * the same emptiness rule without reading any content. MakeKeyfile writes fresh random bytes
 * through SafeOutput and commits them only where nothing exists yet. Each function returns the
 * problem as the words that follow the path, or an empty string.
 */
#include "formats/tvk2/Tvk2Keyfiles.h"

#include <sodium.h>

#include <array>
#include <string_view>
#include <vector>

#include "common/ProblemTexts.h"
#include "os/SafeOutput.h"
#include "os/SourceFile.h"
#include "os/SystemError.h"

namespace tarvok::tvk2 {

namespace {

// The BLAKE2b key of every keyfile digest; changing it changes each digest and with it every
// master key mixed from them.
constexpr std::string_view kKeyfileLabel = "tarvok v2 keyfile";
constexpr std::size_t kReadBytes = std::size_t{1} << 20;

// Only CannotOpen carries a system error; any other result that is not Opened is worded as not a
// regular file.
std::string OpenProblem(SourceFile::OpenResult opened, int err, const std::string& path) {
    return opened == SourceFile::OpenResult::CannotOpen ? CannotBeRead(err, path)
                                                        : std::string("is not a regular file");
}

constexpr const char* kEmptyKeyfile = "is empty: a keyfile must hold something";
// Octal 0600: the owner may read and write, group and others get nothing.
constexpr std::uint32_t kOwnerOnly = 0600;

}  // namespace

std::string KeyfileOpenProblem(const std::string& path) {
    SourceFile file;
    int err = 0;
    if (const auto opened = file.open(path, &err); opened != SourceFile::OpenResult::Opened) {
        return OpenProblem(opened, err, path);
    }
    // An empty file is refused here as well, so checking a keyfile before a run gives the same
    // answer DigestKeyfile would later.
    return file.size() == 0 ? kEmptyKeyfile : std::string();
}

std::string MakeKeyfile(const std::string& path) {
    std::array<std::uint8_t, kNewKeyfileBytes> bytes{};
    // The random bytes are wiped just after the write attempt, before any return, so they leave
    // memory on the success and the failure paths alike.
    RandomBytes(bytes.data(), bytes.size());
    SafeOutput out;
    int err = 0;
    // The write runs only if create succeeded; err holds the error of whichever step failed.
    const bool written =
        out.create(path, kOwnerOnly, &err) && out.write(bytes.data(), bytes.size(), &err);
    WipeMemory(bytes.data(), bytes.size());
    if (!written) {
        return "cannot be written (" + SystemErrorText(err) + ")";
    }
    // Replace::No makes commit report Exists rather than replace a file that appeared at path;
    // Durable::Yes asks for the data to reach storage before Done.
    switch (out.commit(SafeOutput::Replace::No, SafeOutput::Durable::Yes, &err)) {
        case SafeOutput::CommitResult::Done:
            return {};
        case SafeOutput::CommitResult::Exists:
            return "already exists: a keyfile is never written over a file";
        case SafeOutput::CommitResult::Failed:
            break;
    }
    // Reached on Failed and on any result the switch does not name.
    return "cannot be written (" + SystemErrorText(err) + ")";
}

std::string DigestKeyfile(const std::string& path, Key* digest) {
    SourceFile file;
    int err = 0;
    if (const auto opened = file.open(path, &err); opened != SourceFile::OpenResult::Opened) {
        return OpenProblem(opened, err, path);
    }
    crypto_generichash_state state;
    // The label is the hash key and the output length is the digest's 32 bytes.
    crypto_generichash_init(&state, reinterpret_cast<const unsigned char*>(kKeyfileLabel.data()),
                            kKeyfileLabel.size(), digest->bytes.size());
    // Locked and wiped: a keyfile is as secret as a password.
    LockedBytes buffer(kReadBytes);
    std::uint64_t total = 0;
    std::int64_t got = 0;
    // Reads until read returns 0 at the end or a negative value on error; total counts what was
    // hashed.
    while ((got = file.read(buffer.data(), buffer.size(), &err)) > 0) {
        crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
    }
    // The digest is finalised even after a read error, so callers must check the returned text
    // before using it.
    crypto_generichash_final(&state, digest->bytes.data(), digest->bytes.size());
    WipeMemory(&state, sizeof state);
    if (got < 0) {
        return CannotBeRead(err);
    }
    // Emptiness is judged on the bytes actually read, not on a size seen at open.
    return total == 0 ? kEmptyKeyfile : std::string();
}

std::string KeyfilesNeeded(std::size_t needed, std::size_t given) {
    // For example needed 1, given 0 gives "needs 1 keyfile"; needed 2, given 1 gives "needs 2
    // keyfiles, 1 given".
    std::string text = "needs " + std::to_string(needed) + (needed == 1 ? " keyfile" : " keyfiles");
    if (given > 0) {
        text += ", " + std::to_string(given) + " given";
    }
    return text;
}

}  // namespace tarvok::tvk2
