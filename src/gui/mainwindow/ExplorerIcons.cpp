#include "mainwindow/ExplorerIcons.h"

#include "fileops/OutputNames.h"
#include "widgets/Images.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

QIcon ExplorerIcons::icon(const QFileInfo& info) const {
    if (info.isDir()) {
        const QIcon own = QFileIconProvider::icon(info);
        return own.isNull() ? ImageIcon(QStringLiteral("Folder")) : own;
    }
    // The program's own lock marks what it would decrypt, whatever the desktop calls the type.
    if (IsEncryptedFileName(CorePath(info.fileName()))) {
        return ImageIcon(QStringLiteral("Lock"));
    }
    const QIcon own = QFileIconProvider::icon(info);
    return own.isNull() ? ImageIcon(QStringLiteral("Doc")) : own;
}

}  // namespace tarvok::gui
