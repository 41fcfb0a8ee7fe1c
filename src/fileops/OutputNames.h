#pragma once

#include <cstddef>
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
// in outputFolder. Cutting, a name of 4 characters or fewer keeps all of them, so the cut
// never empties the name or reaches into the folder part.
std::string EncryptOutputName(std::string_view sourcePath, std::string_view outputFolder,
                              EncryptedNameRule rule = EncryptedNameRule::CutLastFour);

// Where decryption writes: "[Decrypted]" + the stored name (UTF-8), next to the archive or in
// outputFolder.
std::string DecryptOutputName(std::string_view archivePath, std::string_view outputFolder,
                              std::string_view sourceNameUtf8);

// Where an upgraded archive goes: in its own place, or under its own name in outputFolder.
std::string UpgradeOutputName(std::string_view archivePath, std::string_view outputFolder);

// Outputs of files found by walking a folder keep their place in its tree. treeBase (see
// FileList) marks where the relative part starts: "/x/y/A/b/c.txt" with base 5 stands at
// "A/b/c.txt", and its output goes into destinationFolder/A/b. A base of 0 (a file added on its
// own) or no destination folder gives the names above.

// The folders between the walked folder's parent and the file: "A/b" (without separator at
// either end), or "" for base 0.
std::string_view TreeRelativeFolder(std::string_view path, std::size_t treeBase);

// Where an item's output goes, worked out once for the item and handed to its naming (the
// functions above take place.folder) and to the making of its folder.
struct OutputPlace {
    std::string folder;      // destinationFolder and the relative folder; "" beside the source
    std::string relative;    // the levels made under the destination ("A/b"); "" for none
    std::string treeParent;  // the walked folder's parent, whose levels the made ones follow
};
OutputPlace OutputPlaceOf(std::string_view path, std::size_t treeBase,
                          std::string_view destinationFolder);

}  // namespace tarvok
