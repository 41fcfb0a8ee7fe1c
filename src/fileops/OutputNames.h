#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/FormatChoice.h"

namespace tarvok {

inline constexpr std::string_view kEncryptedSuffix = ".tvk";
inline constexpr std::string_view kDecryptedPrefix = "[Decrypted]";

// A path counts as an encrypted file when its last three characters are exactly "tvk".
bool IsEncryptedFileName(std::string_view path);

// Where encryption writes: the source's name by the rule, then ".tvk", in the source's folder or
// in destinationFolder. Cutting, a name of 4 characters or fewer keeps all of them, so the cut
// never empties the name or reaches into the folder part.
std::string EncryptOutputName(std::string_view sourcePath, std::string_view destinationFolder,
                              EncryptedNameRule rule = EncryptedNameRule::CutLastFour);

// Where decryption writes: "[Decrypted]" + the stored name (UTF-8), next to the archive or in
// destinationFolder.
std::string DecryptOutputName(std::string_view archivePath, std::string_view destinationFolder,
                              std::string_view sourceNameUtf8);

// Where an upgraded archive goes: in its own place, or under its own name in destinationFolder.
std::string UpgradeOutputName(std::string_view archivePath, std::string_view destinationFolder);

}  // namespace tarvok
