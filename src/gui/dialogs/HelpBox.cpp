/*
 * Finds the README.md installed with the program and builds the Help box around it. With no guide
 * found, the box is information only and says where the guide belongs. With one found, it asks
 * Yes/No and opens the file through the desktop's handler on Yes.
 */
#include "dialogs/HelpBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "common/ProductTexts.h"
#include "dialogs/MessageBox.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

QString UserGuidePath() {
    // Beside the program on Windows (the installer puts it there); under the documentation
    // folder of the prefix the program was installed to on Linux.
    const QDir programs(QCoreApplication::applicationDirPath());
    // Candidates are tried in order: for a program in "/usr/bin", first "/usr/bin/README.md",
    // then, after cleanPath, "/usr/share/doc/tarvok/README.md".
    for (const QString& candidate :
         {programs.filePath(QStringLiteral("README.md")),
          programs.filePath(QStringLiteral("../share/doc/tarvok/README.md"))}) {
        if (QFileInfo(candidate).isFile()) {
            return QDir::toNativeSeparators(QDir::cleanPath(candidate));
        }
    }
    // Empty when neither candidate is a regular file; a directory named README.md does not count.
    return {};
}

void ShowHelp(QWidget* parent) {
    Message help;
    help.text = "Help is currently under development";
    help.title = kWindowCaption;
    help.icon = MessageIcon::Information;
    const QString guide = UserGuidePath();
    // Both branches append the sentence's final period themselves, because the base text has none.
    if (guide.isEmpty()) {
        help.text +=
            ".\n\nThe user guide, README.md, comes with Tarvok: in its installation folder on "
            "Windows, in /usr/share/doc/tarvok on Linux.";
        MessageBox::show(parent, help);
        return;
    }
    help.text +=
        ".\n\nThe user guide comes with Tarvok:\n" + SystemPath(guide) + "\n\nOpen it now?";
    help.buttons = MessageButtons::YesNo;
    if (MessageBox::show(parent, help) == MessageAnswer::Yes) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(guide));
    }
}

}  // namespace tarvok::gui
