#include "common/RandomToken.h"

#include <sodium.h>

#include <array>

namespace tarvok {

std::string RandomToken() {
    // libsodium must be initialised before its random bytes; it is idempotent.
    if (sodium_init() < 0) {
        return {};
    }
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::array<char, bytes.size() * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    return hex.data();
}

}  // namespace tarvok
