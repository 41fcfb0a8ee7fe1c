#include "mainwindow/ExplorerToolBar.h"

#include <QMenu>
#include <QToolButton>

#include "widgets/Images.h"

namespace tarvok::gui {

namespace {

struct ButtonDesign {
    const char* name;
    const char* toolTip;  // nullptr: the separator
    const char* image;
};

constexpr ButtonDesign kButtons[] = {
    {"ExplorerView", "Explorer View", "Folder"},
    {"Delete", "Delete Item from the File List", "Delete"},
    {"Clear", "Clear File List", "Trash"},
    {"SaveLog", "Save Log", "Disk"},
    {"Gap", nullptr, nullptr},
    {"About", "About...", "Safe"},
    {"Help", "Help", "Question"},
};

}  // namespace

ExpToolBar::ExpToolBar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("toolExp"));
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMovable(false);
    setFloatable(false);
    // Seven buttons share a narrow designed place; the style's gaps would push the last ones
    // into an overflow menu.
    setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; border: none; }"));

    int index = 0;
    for (const ButtonDesign& design : kButtons) {
        ++index;
        QAction* action = nullptr;
        if (design.toolTip == nullptr) {
            action = addSeparator();
        } else {
            action = addAction(ImageIcon(QLatin1String(design.image)), QString());
            action->setToolTip(QLatin1String(design.toolTip));
            connect(action, &QAction::triggered, this, [this, index] { emit buttonClick(index); });
        }
        action->setObjectName(QLatin1String(design.name));
        buttons_ << action;
    }

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ExplorerViewMenu"));
    int entry = 0;
    for (const char* caption : {"List", "Small Icons", "Details", "Large Icons"}) {
        ++entry;
        QAction* action = menu->addAction(QLatin1String(caption));
        connect(action, &QAction::triggered, this, [this, entry] { emit buttonMenuClick(entry); });
        entries_ << action;
    }
    buttons_.front()->setMenu(menu);
    viewButton()->setPopupMode(QToolButton::MenuButtonPopup);
}

QToolButton* ExpToolBar::viewButton() const {
    return qobject_cast<QToolButton*>(widgetForAction(buttons_.front()));
}

}  // namespace tarvok::gui
