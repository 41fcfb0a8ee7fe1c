#pragma once

// How many guesses a password would take, and what that means in time for an attacker. The
// estimate is zxcvbn's (the one password managers show); a weak password stays allowed, the
// judgement only says what it means.

#include <optional>
#include <string>

#include "common/Secret.h"

namespace tarvok {

// The attacker the judgement assumes: a rig of about ten current GPUs. Against a fast hash
// (MD5, SHA-1) it tries 1e10 passwords a second, the figure zxcvbn itself uses for its "offline,
// fast hash" case; its memory moves some 1e13 bytes a second (about 1 TB/s per GPU), which is
// what bounds a memory-hard derivation such as Argon2id.
inline constexpr double kFastHashGuessesPerSecond = 1e10;
inline constexpr double kAttackerMemoryBytesPerSecond = 1e13;

enum class StrengthLevel { Weak, Fair, Good, Strong };

// What guessing against a file costs: the name of its key derivation and the guesses a second
// the rig above gets through it.
struct GuessCost {
    const char* kdfName = "";
    double guessesPerSecond = kFastHashGuessesPerSecond;
};

struct PasswordStrength {
    double log10Guesses = 0;
    StrengthLevel level = StrengthLevel::Weak;
    // Seconds to go through the guesses at the rates above: against a fast hash, and against
    // the file's own key derivation.
    double fastHashSeconds = 0;
    double withFileSeconds = 0;
    // How many times slower one guess is against the file than against a fast hash.
    double slowdown = 1;
    // One line for the user, e.g. "Weak: guessed in about 3 hours by an attacker with the file
    // (...)"; never any part of the password.
    std::string text;
};

// The level's word: "Weak", "Fair", "Good" or "Strong".
const char* StrengthLevelName(StrengthLevel level);

// Whether this build carries the estimator (a build without it shows no meter).
bool StrengthEstimatorBuiltIn();

// log10 of the guesses the password needs; nullopt without the estimator.
std::optional<double> Log10Guesses(const SecretString& password);

// The judgement for a file of that cost; nullopt without the estimator.
std::optional<PasswordStrength> JudgePassword(const SecretString& password, const GuessCost& cost);

// The judgement for a number of guesses (log10): the part that needs no estimator.
PasswordStrength JudgeGuesses(double log10Guesses, const GuessCost& cost);

}  // namespace tarvok
