#pragma once

#include <optional>
#include <span>
#include <string>

#include "formats/RunKind.h"

namespace tarvok {

// The format new encrypted files are written in; reading tells formats apart by their bytes.
// The numbers are the ones the window's settings keep.
enum class ArchiveFormat { Tvk1 = 1, Tvk2 = 2 };

// A format new files can be written in, as the front ends offer it.
struct WritableFormat {
    ArchiveFormat value;
    int number;               // what --format takes and the window's settings keep
    const char* title;        // its name in the command line's words: "Tarvok 2"
    const char* key;          // the window's option is "opt" + key
    const char* choice;       // the window's option, its access key marked with '&'
    const char* description;  // what the window's option tells a screen reader
    bool compresses;          // whether its files can be compressed (--compress)
    bool takesKeyfiles;       // whether its keys can need keyfiles besides the password
};

// Every format new files can be written in, the default first: the one every installation
// reads.
std::span<const WritableFormat> WritableFormats();
const WritableFormat& WritableFormatOf(ArchiveFormat format);
// The format numbered so; nullptr for none.
const WritableFormat* WritableFormatNumbered(int number);

// The strongest format there is: what the command line writes unless told otherwise, and what
// an upgrade writes.
inline constexpr ArchiveFormat kStrongestFormat = ArchiveFormat::Tvk2;
inline constexpr ArchiveFormat kUpgradedFormat = kStrongestFormat;

// The refusal of keyfiles for a run that writes a format without them.
inline constexpr const char* kKeyfilesNeedTarvok2 =
    "Keyfiles are used by the Tarvok 2 format only: choose Strong (Tarvok 2), or go without "
    "keyfiles";

// How a 1.0 archive stores its entry; Tarvok 2 files are not compressed.
enum class Compression { Store, Deflate };

// The format a run writes its new files in: the one chosen for encryption, the upgrade's for an
// upgrade; nullopt for a decryption, which writes plaintext, and a verification, which writes
// nothing.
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
