#include "common/Passphrase.h"

#include <sodium.h>

#include <cmath>
#include <cstdint>

#include "common/PassphraseWords.h"

namespace tarvok {

namespace {

// A space, not a hyphen: four of the list's words carry a hyphen of their own (drop-down,
// felt-tip, t-shirt, yo-yo), so hyphens between words would leave whoever reads the phrase back
// from paper unsure where one word ends; and a space is what a hand puts between words anyway.
constexpr char kWordSeparator = ' ';

}  // namespace

double PassphraseBits(std::size_t words) {
    return static_cast<double>(words) * std::log2(static_cast<double>(PassphraseWordList().size()));
}

std::optional<SecretString> GeneratePassphrase(std::size_t words) {
    // libsodium must be initialised before its random numbers; it is idempotent.
    if (sodium_init() < 0) {
        return std::nullopt;
    }
    const std::span<const std::string_view> list = PassphraseWordList();
    SecretString phrase;
    for (std::size_t i = 0; i < words; ++i) {
        if (i > 0) {
            phrase.push_back(kWordSeparator);
        }
        // Uniform over the whole list, without the bias a remainder would bring.
        const std::uint32_t drawn = randombytes_uniform(static_cast<std::uint32_t>(list.size()));
        for (const char c : list[drawn]) {
            phrase.push_back(c);
        }
    }
    return phrase;
}

}  // namespace tarvok
