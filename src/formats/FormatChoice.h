#pragma once

#include <optional>
#include <string>

#include "formats/RunKind.h"

namespace tarvok {

// The format new encrypted files are written in; reading tells formats apart by their bytes.
// The numbers are the ones the window's settings keep.
enum class ArchiveFormat { Tvk1 = 1, Tvk2 = 2 };

// The format an upgrade writes: the strongest one there is.
inline constexpr ArchiveFormat kUpgradedFormat = ArchiveFormat::Tvk2;

// How a 1.0 archive stores its entry; Tarvok 2 files are not compressed.
enum class Compression { Store, Deflate };

// The format a run writes its new files in: the one chosen for encryption, the upgrade's for an
// upgrade; nullopt for a decryption, which writes plaintext.
std::optional<ArchiveFormat> FormatWrittenBy(RunKind kind, ArchiveFormat chosen);

// How an encrypted file's name follows its source's. The 1.0 format's rule cuts the last 4
// characters (report.doc -> report.tvk), so iso_3166-2.mo and iso_3166-3.mo meet in one name;
// Tarvok 2 keeps the whole name (report.doc -> report.doc.tvk), as other encryption tools do.
enum class EncryptedNameRule { CutLastFour, WholeName };
EncryptedNameRule NameRuleOf(ArchiveFormat format);

// What ends a result line of a file in format: a Tarvok 2 file says so, a 1.0 line stays as it
// always was.
std::string ResultLineSuffix(ArchiveFormat format);

}  // namespace tarvok
