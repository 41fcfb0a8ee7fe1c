#pragma once

// The words passphrases are drawn from: the EFF's large list (7,776 words of 3 to 9 lowercase
// letters, a few with a hyphen), which the build takes from Debian's diceware package and
// compiles in (its licence is in packaging/copyright).

#include <span>
#include <string_view>

namespace tarvok {

// Every word of the list once, in the list's order.
std::span<const std::string_view> PassphraseWordList();

}  // namespace tarvok
