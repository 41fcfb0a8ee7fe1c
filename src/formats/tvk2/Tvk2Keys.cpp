/*
 * Derives and caches the keys. passwordKeyFor turns the password into a master key with Argon2id
 * once per (salt, cost) and keeps it in masters_; masterFor can mix the sorted keyfile digests
 * into that key with keyed BLAKE2b and keeps the result in mixed_. DeriveFileKeys splits one
 * 64-byte keyed hash of a label and a file's nonce into payload and MAC keys, which HeaderMac and
 * MacMatches use over the header. setKeyfiles empties the mixed cache and forget wipes everything,
 * so pointers handed out by masterFor last only until one of those runs.
 */
#include "formats/tvk2/Tvk2Keys.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace tarvok::tvk2 {

namespace {

// Distinct labels keep the file-key hash and the keyfile-mixing hash from ever producing the same
// output for the same key.
constexpr std::string_view kKeysLabel = "tarvok v2 keys";
constexpr std::string_view kKeyfilesLabel = "tarvok v2 keyfiles";
constexpr std::size_t kKiB = 1024;

// libsodium must be initialised before its random bytes and derivations; it is idempotent.
void EnsureSodium() {
    if (sodium_init() < 0) {
        std::abort();  // no usable randomness: nothing may be encrypted
    }
}

}  // namespace

FileKeys DeriveFileKeys(const Key& master, const FileNonce& nonce) {
    // 64 locked bytes: the first 32 become the payload key, the next 32 the MAC key.
    LockedBytes both(2 * kKeyBytes);
    crypto_generichash_state state;
    // The master key is the BLAKE2b key and the output length is 64 bytes.
    crypto_generichash_init(&state, master.bytes.data(), master.bytes.size(), both.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kKeysLabel.data()),
                              kKeysLabel.size());
    crypto_generichash_update(&state, nonce.data(), nonce.size());
    crypto_generichash_final(&state, both.data(), both.size());
    FileKeys keys;
    std::copy_n(both.begin(), kKeyBytes, keys.payload.bytes.begin());
    std::copy_n(both.begin() + kKeyBytes, kKeyBytes, keys.mac.bytes.begin());
    WipeMemory(&state, sizeof state);
    return keys;
}

std::array<std::uint8_t, kMacBytes> HeaderMac(const Key& macKey, const HeaderBytes& header) {
    std::array<std::uint8_t, kMacBytes> mac{};
    // Covers header bytes 0 to 67 only, leaving out the MAC field itself, so the MAC can be stored
    // inside the bytes it authenticates.
    crypto_generichash(mac.data(), mac.size(), header.data(), kMacAt, macKey.bytes.data(),
                       macKey.bytes.size());
    return mac;
}

bool MacMatches(const Key& macKey, const HeaderBytes& header) {
    const auto mac = HeaderMac(macKey, header);
    // sodium_memcmp takes the same time wherever the bytes differ.
    return sodium_memcmp(mac.data(), header.data() + kMacAt, kMacBytes) == 0;
}

void RandomBytes(std::uint8_t* out, std::size_t n) {
    EnsureSodium();
    randombytes_buf(out, n);
}

void KeyCache::setPassword(std::string_view utf8) {
    password_ = utf8;
}

void KeyCache::startEncryptionRun() {
    // One salt for the whole run, so every file written at the same cost shares a single Argon2id
    // derivation.
    RandomBytes(runSalt_.data(), runSalt_.size());
}

void KeyCache::setKeyfiles(std::vector<Key> digests) {
    // Lexicographic byte order, so the mixed master key does not depend on the order the keyfiles
    // were given in.
    std::sort(digests.begin(), digests.end(), [](const Key& a, const Key& b) {
        return std::lexicographical_compare(a.bytes.begin(), a.bytes.end(), b.bytes.begin(),
                                            b.bytes.end());
    });
    keyfiles_ = std::move(digests);
    // Keys mixed with other keyfiles are not these keyfiles' keys.
    mixed_.clear();
}

// The keyfiles' digests, in sorted order, hashed with the password's key as the hash's key: a
// master key that needs both, and whose derivation is no cheaper for knowing either.
const Key* KeyCache::masterFor(const Salt& salt, const KdfCost& cost, bool withKeyfiles) {
    // The password key comes first; a failed derivation yields nullptr, which is passed on.
    const Key* fromPassword = passwordKeyFor(salt, cost);
    if (!withKeyfiles || fromPassword == nullptr) {
        return fromPassword;
    }
    // Keyed only by salt and cost, which is enough because setKeyfiles clears mixed_ whenever the
    // digests change.
    const auto known = mixed_.find({salt, cost});
    if (known != mixed_.end()) {
        return &known->second;
    }
    Key master;
    crypto_generichash_state state;
    // The password's key is the BLAKE2b key, so the digests alone produce nothing usable.
    crypto_generichash_init(&state, fromPassword->bytes.data(), fromPassword->bytes.size(),
                            master.bytes.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kKeyfilesLabel.data()),
                              kKeyfilesLabel.size());
    for (const Key& digest : keyfiles_) {
        crypto_generichash_update(&state, digest.bytes.data(), digest.bytes.size());
    }
    crypto_generichash_final(&state, master.bytes.data(), master.bytes.size());
    WipeMemory(&state, sizeof state);
    // std::map nodes keep their address until erased, so the returned pointer stays valid until
    // forget or setKeyfiles clears the map.
    return &mixed_.emplace(std::pair{salt, cost}, std::move(master)).first->second;
}

const Key* KeyCache::passwordKeyFor(const Salt& salt, const KdfCost& cost) {
    const auto known = masters_.find({salt, cost});
    if (known != masters_.end()) {
        return &known->second;
    }
    EnsureSodium();
    Key master;
    // Counted before the derivation, so a failed one counts too.
    ++derivations_;
    // The derivation's own copies: the cache may be told to forget while it runs elsewhere.
    const SecretString password = password_;
    const Salt saltCopy = salt;
    const KdfCost costCopy = cost;
    // Stays -1 if the runner never calls derive, which is then treated as a failure.
    int failed = -1;
    const auto derive = [&] {
        failed = crypto_pwhash(master.bytes.data(), master.bytes.size(), password.data(),
                               password.size(), saltCopy.data(), costCopy.iterations,
                               static_cast<std::size_t>(costCopy.memoryKiB) * kKiB,
                               crypto_pwhash_ALG_ARGON2ID13);
    };
    if (runner_) {
        runner_(derive);
    } else {
        derive();
    }
    // Nothing is cached on failure, so a later call for the same salt and cost tries again.
    if (failed != 0) {
        return nullptr;
    }
    return &masters_.emplace(std::pair{saltCopy, costCopy}, std::move(master)).first->second;
}

void KeyCache::forget() {
    password_.clear();
    keyfiles_.clear();  // each key wipes itself
    masters_.clear();
    mixed_.clear();
    // The run salt is zeroed; startEncryptionRun must run again before the next encryption.
    runSalt_ = {};
}

}  // namespace tarvok::tvk2
