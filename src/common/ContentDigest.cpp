#include "common/ContentDigest.h"

#include <sodium.h>

#include <cstdlib>
#include <memory>

#include "common/Secret.h"

namespace tarvok {

ContentDigest::ContentDigest() : state_(std::make_unique<crypto_generichash_blake2b_state>()) {
    // Misuse, not bad input: a digest that cannot start is a broken installation.
    if (sodium_init() < 0 ||
        crypto_generichash_init(state_.get(), nullptr, 0, kContentDigestBytes) != 0) {
        std::abort();
    }
}

ContentDigest::~ContentDigest() {
    // The state is derived from plaintext.
    WipeMemory(state_.get(), sizeof(*state_));
}

void ContentDigest::add(const std::uint8_t* data, std::size_t n) {
    crypto_generichash_update(state_.get(), data, n);
}

ContentDigestValue ContentDigest::finish() {
    ContentDigestValue out{};
    crypto_generichash_final(state_.get(), out.data(), out.size());
    return out;
}

}  // namespace tarvok
