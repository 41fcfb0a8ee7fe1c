#include "formats/FormatChoice.h"

namespace tarvok {

std::optional<ArchiveFormat> FormatWrittenBy(RunKind kind, ArchiveFormat chosen) {
    switch (kind) {
        case RunKind::Encrypt:
            return chosen;
        case RunKind::Upgrade:
            return kUpgradedFormat;
        case RunKind::Decrypt:
            break;
    }
    return std::nullopt;
}

EncryptedNameRule NameRuleOf(ArchiveFormat format) {
    return format == ArchiveFormat::Tvk2 ? EncryptedNameRule::WholeName
                                         : EncryptedNameRule::CutLastFour;
}

std::string ResultLineSuffix(ArchiveFormat format) {
    return format == ArchiveFormat::Tvk2 ? " (Tarvok 2)" : "";
}

}  // namespace tarvok
