/*
 * Builds output paths from source paths as text alone: encryption, decryption and upgrade names,
 * and the destination folder of items found by walking a tree.
 */
#include "fileops/OutputNames.h"
#include "os/Paths.h"

namespace tarvok {

namespace {

// Byte length of the text without its last n UTF-8 characters (0 when it has n or fewer).
std::size_t WithoutLastChars(std::string_view utf8, std::size_t n) {
    std::size_t end = utf8.size();
    while (n > 0 && end > 0) {
        --end;
        // Bytes of the form 10xxxxxx are UTF-8 continuation bytes, and stepping over them lands on
        // the lead byte, so each character goes whole. Example: "aé" (3 bytes) without 1 character
        // ends at byte 1.
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
            --end;
        }
        --n;
    }
    return end;
}

std::string InFolder(std::string_view path, std::string_view outputFolder, std::string_view name) {
    // FolderOf's result is used as it stands because it already ends with the separator; an
    // explicit outputFolder gets one appended.
    std::string out =
        outputFolder.empty() ? FolderOf(path) : std::string(outputFolder) + kPathSeparator;
    out += name;
    return out;
}

}  // namespace

bool IsEncryptedFileName(std::string_view path) {
    return path.ends_with("tvk");
}

std::string EncryptOutputName(std::string_view sourcePath, std::string_view outputFolder,
                              EncryptedNameRule rule) {
    const std::string name = FileNameOf(sourcePath);
    // A cut of 0 comes from WholeName or from a name of 4 characters or fewer, and either way the
    // whole name is kept. Example: "report.txt" cuts to "report", giving "report.tvk".
    const std::size_t cut = rule == EncryptedNameRule::WholeName ? 0 : WithoutLastChars(name, 4);
    const std::string_view stem =
        cut == 0 ? std::string_view(name) : std::string_view(name).substr(0, cut);
    return InFolder(sourcePath, outputFolder, std::string(stem) + std::string(kEncryptedSuffix));
}

std::string DecryptOutputName(std::string_view archivePath, std::string_view outputFolder,
                              std::string_view sourceNameUtf8) {
    return InFolder(archivePath, outputFolder,
                    std::string(kDecryptedPrefix) + std::string(sourceNameUtf8));
}

std::string UpgradeOutputName(std::string_view archivePath, std::string_view outputFolder) {
    // With no output folder the upgraded archive takes the archive's own path.
    if (outputFolder.empty()) {
        return std::string(archivePath);
    }
    return InFolder(archivePath, outputFolder, FileNameOf(archivePath));
}

}  // namespace tarvok

namespace tarvok {

std::string_view TreeRelativeFolder(std::string_view path, std::size_t treeBase) {
    const std::size_t folderEnd = FolderOf(path).size();
    // Example: "/x/y/A/b/c.txt" with base 5: FolderOf gives "/x/y/A/b/" (9 bytes), and the
    // substring from 5 of length 9-1-5=3 is "A/b". A folder ending at or before the base has
    // nothing between.
    if (treeBase == 0 || folderEnd <= treeBase) {
        return {};
    }
    // Without the separator that ends the folder part.
    return path.substr(treeBase, folderEnd - 1 - treeBase);
}

OutputPlace OutputPlaceOf(std::string_view path, std::size_t treeBase,
                          std::string_view destinationFolder) {
    if (destinationFolder.empty()) {
        return {};
    }
    const std::string_view relative = TreeRelativeFolder(path, treeBase);
    std::string folder(destinationFolder);
    if (!relative.empty()) {
        folder += kPathSeparator;
        folder += relative;
    }
    // treeParent is the path before the base ("/x/y/" in the example), the model under which the
    // made levels follow the walked tree.
    return {folder, std::string(relative), std::string(path.substr(0, treeBase))};
}

}  // namespace tarvok
