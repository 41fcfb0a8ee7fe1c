/*
 * Keeps the table of writable formats, default first, with lookups by format and by number. It
 * also says which format a run kind writes, which naming rule a format follows and how its result
 * line ends.
 */
#include "formats/FormatChoice.h"

namespace tarvok {

namespace {

constexpr WritableFormat kWritable[] = {
    {ArchiveFormat::Tvk1, 1, "Tarvok 1.0", "Compatible", "&Compatible (Tarvok 1.0)",
     "The Tarvok 1.0 format, which every installation reads.", true, false},
    {ArchiveFormat::Tvk2, 2, "Tarvok 2", "Strong", "St&rong (Tarvok 2)",
     "The Tarvok 2 format, with strong keys.", false, true},
};

}  // namespace

std::span<const WritableFormat> WritableFormats() {
    return kWritable;
}

const WritableFormat& WritableFormatOf(ArchiveFormat format) {
    for (const WritableFormat& writable : kWritable) {
        if (writable.value == format) {
            return writable;
        }
    }
    // A format missing from the table falls back to the first entry, the 1.0 default.
    return kWritable[0];
}

const WritableFormat* WritableFormatNumbered(int number) {
    for (const WritableFormat& writable : kWritable) {
        if (writable.number == number) {
            return &writable;
        }
    }
    return nullptr;
}

std::optional<ArchiveFormat> FormatWrittenBy(RunKind kind, ArchiveFormat chosen) {
    switch (kind) {
        case RunKind::Encrypt:
            return chosen;
        case RunKind::Upgrade:
            return kUpgradedFormat;
        // Decryption writes plaintext and verification writes nothing, so neither has a format.
        case RunKind::Decrypt:
        case RunKind::Verify:
            break;
    }
    return std::nullopt;
}

EncryptedNameRule NameRuleOf(ArchiveFormat format) {
    // Every format other than Tvk2 cuts the last four characters of the name.
    return format == ArchiveFormat::Tvk2 ? EncryptedNameRule::WholeName
                                         : EncryptedNameRule::CutLastFour;
}

std::string ResultLineSuffix(ArchiveFormat format) {
    return format == ArchiveFormat::Tvk2 ? " (Tarvok 2)" : "";
}

}  // namespace tarvok
