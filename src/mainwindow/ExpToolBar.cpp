/*
 * Builds the explorer toolbar as three icon-only actions. Each action fires one of the bar's own
 * signals when triggered, and whoever listens carries the command out. The object names let each
 * action be found by name.
 */
#include "mainwindow/ExpToolBar.h"

#include "mainwindow/Images.h"

namespace tarvok::gui {

ExpToolBar::ExpToolBar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("toolExp"));
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMovable(false);
    setFloatable(false);

    // No text is given because only the icon shows; the tooltip carries the words.
    delete_ =
        addAction(ImageIcon(QStringLiteral("Delete")), QString(), this, &ExpToolBar::deleteChosen);
    delete_->setObjectName(QStringLiteral("Delete"));
    delete_->setToolTip(QStringLiteral("Delete Item from the File List"));
    clear_ =
        addAction(ImageIcon(QStringLiteral("Trash")), QString(), this, &ExpToolBar::clearChosen);
    clear_->setObjectName(QStringLiteral("Clear"));
    clear_->setToolTip(QStringLiteral("Clear File List"));
    saveLog_ =
        addAction(ImageIcon(QStringLiteral("Disk")), QString(), this, &ExpToolBar::saveLogChosen);
    saveLog_->setObjectName(QStringLiteral("SaveLog"));
    saveLog_->setToolTip(QStringLiteral("Save Log"));
}

}  // namespace tarvok::gui
