#pragma once

// Passphrases for the user who would rather be given a password than make one up: words drawn
// from a large published list, easy to write down and to type, and exactly as strong as the
// number of words makes them.

#include <cstddef>
#include <optional>

#include "common/Secret.h"

namespace tarvok {

// What a passphrase offers unasked: six words of the list hold 77.5 bits.
inline constexpr double kPassphraseLeastBits = 77;
inline constexpr std::size_t kPassphraseWords = 6;
// The most words asked for: 25 of the list's longest words (9 letters) and their spaces still
// make a password of at most 255 characters, the longest every format takes; 25 words are some
// 320 bits, more than any key holds.
inline constexpr std::size_t kMaxPassphraseWords = 25;

// The bits a passphrase of that many words holds, each word drawn uniformly from the list.
double PassphraseBits(std::size_t words);

// That many words, each drawn uniformly from the list with the system's generator (libsodium's),
// joined by single spaces; nullopt when the generator cannot be had.
std::optional<SecretString> GeneratePassphrase(std::size_t words);

}  // namespace tarvok
