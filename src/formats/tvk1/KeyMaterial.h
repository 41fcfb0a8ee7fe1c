#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/LockedMemory.h"
#include "common/Secret.h"

namespace tarvok::tvk1 {

// The fixed key texts, as Windows-1252 bytes.
inline constexpr std::string_view MasterKeyText =
    "hypmfg uxj dn dytgdlnxpycwhrpiuejtgoibuqkvvtgzyjoxwvyscidnzcxazdlfxxpkkmftmzihsvtk";
inline constexpr std::string_view VersionKeyText = "964794953.5";
inline constexpr std::string_view NameKeyText = "ZODUDOVO";
inline constexpr std::string_view CheckText = "Questo \xE8 il segnale di riscontro";

static_assert(MasterKeyText.size() == 82);
static_assert(VersionKeyText.size() == 11);
static_assert(NameKeyText.size() == 8);
static_assert(CheckText.size() == 32);

// A password fills one key table: the longest one allowed fits it exactly.
inline constexpr std::size_t kKeyTableEntries = 255;

// A key table: entries 1..255 (index 0 unused) and the number of entries in use, in locked
// memory (the password's table holds the password).
struct KeyTable {
    LockedBytes bytes{kKeyTableEntries + 1};
    std::size_t len = 0;

    // Fills the table from text; the text must fit (misuse aborts).
    void fill(std::string_view text);
    // Zeroes every entry; the table is then empty.
    void wipe();
    std::uint8_t at(std::size_t index) const { return bytes[index]; }
};

// The program's key tables: the three fixed ones, built once, and the password's, rebuilt at the
// start of every run.
struct KeyMaterial {
    KeyTable MasterKeyBytes;
    KeyTable NameKeyBytes;
    KeyTable VersionKeyBytes;
    KeyTable PasswordBytes;
    // The two-key scheme's bytes for one period, lcm(82, password length), built with the
    // password: every file's KeyStream reads them instead of building its own.
    std::vector<std::uint8_t, LockedAllocator<std::uint8_t>> streamPeriod;
    // The header's texts that depend on the keys alone, built at start-up and with the
    // password: every file's header copies them.
    SecretString headerPassword;   // the password under the name key
    std::string headerVersionKey;  // the version key under the name key
    SecretString headerCheck;      // the check text under the master key and the password

    KeyMaterial();  // the key set-up of start-up
    ~KeyMaterial();
    KeyMaterial(const KeyMaterial&) = default;
    KeyMaterial& operator=(const KeyMaterial&) = default;

    // The password set-up; password holds Windows-1252 bytes, 1 to 255 of them (misuse aborts).
    void setPassword(std::string_view password);
    // Wipes the password's table and its key bytes: a run ends with no trace of the password in
    // the key material.
    void forgetPassword();
    std::size_t passwordLen() const { return PasswordBytes.len; }
};

// The two-key scheme's key bytes K(1), K(2), ... for one period, lcm(82, password length).
std::vector<std::uint8_t, LockedAllocator<std::uint8_t>> StreamPeriodOf(const KeyMaterial& keys);

// A cursor over a key table: 1, 2, ..., len, 1, 2, ...
class KeyCursor {
public:
    explicit KeyCursor(const KeyTable& table) : table_(table) {}
    std::uint8_t next() {
        const std::uint8_t b = table_.at(pos_);
        pos_ = pos_ >= table_.len ? 1 : pos_ + 1;
        return b;
    }

private:
    const KeyTable& table_;
    std::size_t pos_ = 1;
};

// The single-key scheme: source table enciphered with NameKeyBytes; the result has source.len
// bytes.
std::string SingleKeyEncipher(const KeyTable& source, const KeyTable& nameKey);

// The two-key scheme, one byte at a time as the format states it (cursors from 1). The reference
// the fast KeyStream is checked against, and the cipher of the 32-byte check text.
std::string TwoKeyEncipher(std::string_view plain, const KeyMaterial& keys);
std::string TwoKeyDecipher(std::string_view enciphered, const KeyMaterial& keys);

}  // namespace tarvok::tvk1
