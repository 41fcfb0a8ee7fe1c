#include "formats/tvk1/KeyMaterial.h"

#include <cstdlib>
#include <numeric>

#include "common/ByteArithmetic.h"
#include "common/Cp1252.h"

namespace tarvok::tvk1 {

void KeyTable::fill(std::string_view text) {
    if (text.size() > kKeyTableEntries) {
        std::abort();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[i + 1] = static_cast<std::uint8_t>(text[i]);
    }
    len = text.size();
}

void KeyTable::wipe() {
    WipeMemory(bytes.data(), bytes.size());
    len = 0;
}

namespace {

// A text made from the password, moved into locked memory and wiped where it was made.
SecretString Wiped(std::string made) {
    SecretString kept(made);
    WipeString(made);
    return kept;
}

}  // namespace

KeyMaterial::KeyMaterial() {
    MasterKeyBytes.fill(MasterKeyText);
    NameKeyBytes.fill(NameKeyText);
    VersionKeyBytes.fill(VersionKeyText);
    headerVersionKey = SingleKeyEncipher(VersionKeyBytes, NameKeyBytes);
}

KeyMaterial::~KeyMaterial() {
    forgetPassword();
}

void KeyMaterial::setPassword(std::string_view password) {
    // A zero-length password would make the cursor arithmetic meaningless; the runs never start
    // without one, so reaching here with one is a programming error.
    if (password.empty()) {
        std::abort();
    }
    PasswordBytes.fill(password);
    streamPeriod = StreamPeriodOf(*this);
    headerPassword = Wiped(SingleKeyEncipher(PasswordBytes, NameKeyBytes));
    headerCheck = Wiped(TwoKeyEncipher(CheckText, *this));
}

void KeyMaterial::forgetPassword() {
    PasswordBytes.wipe();
    // Freed, and so wiped, by the allocator; clear() alone would keep the bytes.
    decltype(streamPeriod)().swap(streamPeriod);
    headerPassword.clear();
    headerCheck.clear();
}

std::vector<std::uint8_t, LockedAllocator<std::uint8_t>> StreamPeriodOf(const KeyMaterial& keys) {
    std::vector<std::uint8_t, LockedAllocator<std::uint8_t>> period(
        std::lcm(keys.MasterKeyBytes.len, keys.PasswordBytes.len));
    KeyCursor m(keys.MasterKeyBytes);
    KeyCursor p(keys.PasswordBytes);
    for (auto& k : period) {
        k = static_cast<std::uint8_t>(m.next() + p.next());
    }
    return period;
}

std::string SingleKeyEncipher(const KeyTable& source, const KeyTable& nameKey) {
    std::string out;
    out.reserve(source.len);
    KeyCursor k(nameKey);
    for (std::size_t i = 1; i <= source.len; ++i) {
        out += static_cast<char>(AddByte(source.at(i), k.next()));
    }
    return out;
}

std::string TwoKeyEncipher(std::string_view plain, const KeyMaterial& keys) {
    std::string out;
    out.reserve(plain.size());
    KeyCursor m(keys.MasterKeyBytes);
    KeyCursor p(keys.PasswordBytes);
    for (const char c : plain) {
        std::uint8_t x = AddByte(static_cast<std::uint8_t>(c), m.next());
        x = AddByte(x, p.next());
        out += static_cast<char>(x);
    }
    return out;
}

std::string TwoKeyDecipher(std::string_view enciphered, const KeyMaterial& keys) {
    std::string out;
    out.reserve(enciphered.size());
    KeyCursor p(keys.PasswordBytes);
    KeyCursor m(keys.MasterKeyBytes);
    for (const char c : enciphered) {
        std::uint8_t y = SubByte(static_cast<std::uint8_t>(c), p.next());
        y = SubByte(y, m.next());
        out += static_cast<char>(y);
    }
    return out;
}

}  // namespace tarvok::tvk1
