#pragma once

// Which format an encrypted file is in, told by its first bytes alone: a ZIP local header is the
// 1.0 format, the Tarvok 2 magic is Tarvok 2, anything else (an empty file too) is no Tarvok
// file at all. Decrypting needs no choice of format from the user.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/FileFormat.h"
#include "formats/FormatChoice.h"

namespace tarvok {

enum class FileKind {
    Tvk1,
    Tvk2,
    NotTarvok,
    Unreadable,  // the first bytes could not be read: the reader that opens the file says why
};

// How many first bytes tell the kind: the Tarvok 2 magic's.
inline constexpr std::size_t kKindBytes = 8;

// The kind of a file that starts with these n bytes (all of it when n is short).
FileKind KindOfFirstBytes(const std::uint8_t* bytes, std::size_t n);

// The format a file of that kind is in; nullopt for no Tarvok file.
std::optional<ArchiveFormat> ArchiveFormatOf(FileKind kind);

// The format whose reader takes a file of that kind: its own, and for a file whose first bytes
// could not be read the 1.0 reader, which words why as it always has; nullopt for no Tarvok file.
std::optional<ArchiveFormat> FormatReading(FileKind kind);

// The kind of the file at path.
FileKind KindOfFile(const std::string& path);
// The kind of the file open for reading at fd (read at its start; the descriptor stays open).
FileKind KindOfOpenFile(int fd);

}  // namespace tarvok
