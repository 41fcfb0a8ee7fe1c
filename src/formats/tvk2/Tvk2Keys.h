#pragma once

// The keys of Tarvok 2: the master key from the password (Argon2id), and from it and a file's
// nonce the payload key and the header's MAC key (keyed BLAKE2b). Deriving a master key takes
// about half a second and hundreds of MiB, so a run derives each one once and keeps it here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "common/LockedMemory.h"
#include "common/Secret.h"
#include "formats/tvk2/Tvk2Header.h"

namespace tarvok::tvk2 {

inline constexpr std::size_t kKeyBytes = 32;

// 32 bytes of key, in locked memory, wiped when they go.
struct Key {
    LockedBytes bytes{kKeyBytes};
};

struct FileKeys {
    Key payload;
    Key mac;
};

// The keys of one file: BLAKE2b-512 keyed with master over "tarvok v2 keys" and the nonce.
FileKeys DeriveFileKeys(const Key& master, const FileNonce& nonce);

// The MAC over the header's first 68 bytes (BLAKE2b-256 keyed with the MAC key).
std::array<std::uint8_t, kMacBytes> HeaderMac(const Key& macKey, const HeaderBytes& header);

// The stored MAC against the one computed, in constant time.
bool MacMatches(const Key& macKey, const HeaderBytes& header);

// Fresh random bytes from the system.
void RandomBytes(std::uint8_t* out, std::size_t n);

// The run's password, its keyfiles' digests and the master keys derived from them. An encryption
// run uses one fresh salt for all its files; a decryption run keeps the master key of every (salt,
// cost) it meets.
class KeyCache {
public:
    KeyCache() = default;
    KeyCache(const KeyCache&) = delete;
    KeyCache& operator=(const KeyCache&) = delete;
    ~KeyCache() { forget(); }

    // The password as typed (UTF-8), for the derivations of this run.
    void setPassword(std::string_view utf8);
    // The digests of the run's keyfiles (KeyfileDigest), in any order: they are kept sorted, so
    // the order the user gave them in does not matter.
    void setKeyfiles(std::vector<Key> digests);
    std::size_t keyfileCount() const { return keyfiles_.size(); }

    // A fresh random salt for the files an encryption run writes.
    void startEncryptionRun();
    const Salt& runSalt() const { return runSalt_; }

    // The master key for salt and cost, derived on first use; nullptr when the system cannot
    // give the derivation its memory. withKeyfiles: the run's keyfiles mixed in (the caller has
    // checked that there are as many as the file needs).
    const Key* masterFor(const Salt& salt, const KdfCost& cost, bool withKeyfiles = false);

    // How a derivation runs: on the calling thread unless a runner is set, which runs derive
    // (on any thread) and returns once it has. derive touches only its own copy of the password
    // and a key of the caller's.
    using Runner = std::function<void(const std::function<void()>& derive)>;
    void setRunner(Runner runner) { runner_ = std::move(runner); }

    // Wipes the password, the keyfiles' digests and every key: the end of a run.
    void forget();

    // How many master keys have been derived since the program started (for tests).
    std::size_t derivations() const { return derivations_; }

private:
    const Key* passwordKeyFor(const Salt& salt, const KdfCost& cost);

    SecretString password_;
    std::vector<Key> keyfiles_;
    Salt runSalt_{};
    std::map<std::pair<Salt, KdfCost>, Key> masters_;  // from the password alone
    std::map<std::pair<Salt, KdfCost>, Key> mixed_;    // with the keyfiles mixed in
    std::size_t derivations_ = 0;
    Runner runner_;
};

}  // namespace tarvok::tvk2
