#pragma once

// Keyfiles: files whose whole content the key of a Tarvok 2 file needs besides the password.
// Each is known by its digest only; neither its name nor its content reaches a header.

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/tvk2/Tvk2Keys.h"

namespace tarvok::tvk2 {

// The keyfile's digest (BLAKE2b-256 keyed with "tarvok v2 keyfile" over its whole content) in
// *digest; the problem in the words that follow its path, or empty. A link the user named is
// followed; what is no regular file, or holds nothing, is refused.
std::string DigestKeyfile(const std::string& path, Key* digest);

// Whether path opens as a keyfile (a regular file that holds something), without reading it;
// the problem in the words that follow its path, or empty.
std::string KeyfileOpenProblem(const std::string& path);

// Writes kNewKeyfileBytes random bytes into a new file at path, readable by its owner alone;
// never over an existing file. The problem in the words that follow its path, or empty.
inline constexpr std::size_t kNewKeyfileBytes = 32;
std::string MakeKeyfile(const std::string& path);

// What a file that needs keyfiles says when the run has another number of them: "needs 2
// keyfiles", and how many were given when some were.
std::string KeyfilesNeeded(std::size_t needed, std::size_t given);

}  // namespace tarvok::tvk2
