#include "mainwindow/RefusedName.h"

#include "common/PrintableText.h"

namespace tarvok::gui {

std::optional<RefusedName> RefusedNameOf(const Message& message, const std::string& fileInHand,
                                         ArchiveFormat format) {
    const std::string named = "\n" + LineSafe(fileInHand);
    const bool refuses = !fileInHand.empty() && message.icon == MessageIcon::Information &&
                         message.buttons == MessageButtons::Ok &&
                         message.text.size() > named.size() && message.text.ends_with(named);
    if (!refuses) {
        return std::nullopt;
    }
    const bool compatible = format == ArchiveFormat::Tvk1;
    const std::string reason = message.text.substr(0, message.text.find('\n'));
    const std::string strong = " The Strong format (Tarvok 2) stores such names.";
    RefusedName refused{LineSafe(fileInHand) + " has not been encrypted: " + reason + "." +
                            (compatible ? strong : ""),
                        message};
    if (compatible) {
        refused.told.text += "\n\n" + strong.substr(1);
    }
    return refused;
}

}  // namespace tarvok::gui
