#pragma once

// What a guess at the password of a Tarvok 2 file costs, and the judgement of a password for the
// files written now.

#include <optional>

#include "common/PasswordStrength.h"
#include "formats/tvk2/Tvk2Header.h"

namespace tarvok::tvk2 {

// Argon2id fills its memory once a pass, and each 1 KiB block it writes reads two others: its
// memory traffic, not its arithmetic, bounds how fast any hardware can try passwords.
inline constexpr double kArgonBytesMovedPerBlockByte = 3;
inline constexpr double kBytesPerKiB = 1024;

// Memory moved to derive one master key at this cost.
double BytesPerGuess(const KdfCost& cost);

// What guessing against a file of this cost takes on the attacker's rig.
GuessCost GuessCostOf(const KdfCost& cost);

// The judgement of a password for the files this version writes; nullopt in a build without the
// estimator.
std::optional<PasswordStrength> JudgeNewFilePassword(const SecretString& password);

}  // namespace tarvok::tvk2
