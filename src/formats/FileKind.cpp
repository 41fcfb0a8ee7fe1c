/*
 * Tells a file's format from its first kKindBytes bytes alone. The Tarvok 2 magic is tried first,
 * then the four-byte ZIP local header signature, and anything else is no Tarvok file. KindOfFile
 * opens the path, reads at offset 0 through KindOfOpenFile and closes it again. A failed open or
 * read gives Unreadable, which FormatReading still hands to the 1.0 reader.
 */
#include "formats/FileKind.h"

#include <algorithm>
#include <array>

#include "formats/tvk2/Tvk2Header.h"
#include "os/FileIo.h"
#include "zip/ZipLayout.h"

namespace tarvok {

namespace {

constexpr std::size_t kSignatureBytes = 4;

bool StartsWithZipLocalHeader(const std::uint8_t* bytes, std::size_t n) {
    if (n < kSignatureBytes) {
        return false;
    }
    for (std::size_t i = 0; i < kSignatureBytes; ++i) {
        // Byte i of the file must equal bits 8i..8i+7 of the signature, so the constant is matched
        // in little-endian order.
        if (bytes[i] !=
            static_cast<std::uint8_t>(zip::layout::LocalHeader::kSignature >> (8 * i))) {
            return false;
        }
    }
    return true;
}

// The one buffer KindOfOpenFile reads must be long enough to show either signature.
static_assert(kKindBytes >= tvk2::kMagic.size() && kKindBytes >= kSignatureBytes);

}  // namespace

FileKind KindOfFirstBytes(const std::uint8_t* bytes, std::size_t n) {
    if (tvk2::HasMagic(bytes, n)) {
        return FileKind::Tvk2;
    }
    return StartsWithZipLocalHeader(bytes, n) ? FileKind::Tvk1 : FileKind::NotTarvok;
}

std::optional<ArchiveFormat> ArchiveFormatOf(FileKind kind) {
    switch (kind) {
        case FileKind::Tvk1:
            return ArchiveFormat::Tvk1;
        case FileKind::Tvk2:
            return ArchiveFormat::Tvk2;
        case FileKind::NotTarvok:
        case FileKind::Unreadable:
            break;
    }
    return std::nullopt;
}

std::optional<ArchiveFormat> FormatReading(FileKind kind) {
    return kind == FileKind::Unreadable ? ArchiveFormat::Tvk1 : ArchiveFormatOf(kind);
}

FileKind KindOfFile(const std::string& path) {
    int err = 0;
    const int fd = OpenForReading(path, &err);
    if (fd < 0) {
        return FileKind::Unreadable;
    }
    const FileKind kind = KindOfOpenFile(fd);
    CloseFile(fd);
    return kind;
}

FileKind KindOfOpenFile(int fd) {
    int err = 0;
    std::array<std::uint8_t, kKindBytes> first{};
    // A short file passes only the bytes it gave, so an empty file (got 0) comes out NotTarvok
    // rather than Unreadable.
    const std::int64_t got = ReadAt(fd, first.data(), first.size(), 0, &err);
    if (got < 0) {
        return FileKind::Unreadable;
    }
    return KindOfFirstBytes(first.data(), static_cast<std::size_t>(got));
}

}  // namespace tarvok
