/*
 * Estimates guesses per second as attacker memory bandwidth over bytes moved per derivation. At
 * the written cost that is 3 × 262144 × 1024 × 3 = 2415919104 bytes per guess.
 */
#include "formats/tvk2/Tvk2Strength.h"

namespace tarvok::tvk2 {

double BytesPerGuess(const KdfCost& cost) {
    return static_cast<double>(cost.iterations) * static_cast<double>(cost.memoryKiB) *
           kBytesPerKiB * kArgonBytesMovedPerBlockByte;
}

GuessCost GuessCostOf(const KdfCost& cost) {
    GuessCost guessCost;
    guessCost.kdfName = "Argon2id";
    guessCost.guessesPerSecond = kAttackerMemoryBytesPerSecond / BytesPerGuess(cost);
    return guessCost;
}

std::optional<PasswordStrength> JudgeNewFilePassword(const SecretString& password) {
    // KdfCost{} holds the written defaults, so the password is judged at the cost new files get.
    return JudgePassword(password, GuessCostOf(KdfCost{}));
}

}  // namespace tarvok::tvk2
