#include "mainwindow/ExplorerToolBar.h"

#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "widgets/Images.h"

namespace tarvok::gui {

namespace {

struct ButtonDesign {
    const char* name;
    const char* toolTip;  // nullptr: the separator
    const char* image;
    const char* keys;       // the shortcut, in QKeySequence's portable text
    const char* shownKeys;  // how the tooltip names it
    const char* description;
};

// Delete is the file list's own key (it must not reach the list from elsewhere in the window),
// so the button only names it.
constexpr ButtonDesign kButtons[] = {
    {"ExplorerView", "Explorer View", "Folder", "Ctrl+E", "Ctrl+E",
     "Switches the folder contents to the next view mode; Ctrl+1 to Ctrl+4 choose one."},
    {"Delete", "Delete Item from the File List", "Delete", "", "Del",
     "Removes the selected items from the file list; the files stay on disk."},
    {"Clear", "Clear File List", "Trash", "Ctrl+Shift+Del", "Ctrl+Shift+Del",
     "Empties the file list; the files stay on disk."},
    {"SaveLog", "Save Log", "Disk", "Ctrl+S", "Ctrl+S", "Saves the activity log to a file."},
    {"Gap", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"About", "About...", "Safe", "Shift+F1", "Shift+F1",
     "Shows the program's name, version and credits."},
    {"Help", "Help", "Question", "F1", "F1", "Shows the help."},
};

struct ViewEntry {
    const char* caption;
    const char* keys;
};

constexpr ViewEntry kViewEntries[] = {
    {"List", "Ctrl+1"},
    {"Small Icons", "Ctrl+2"},
    {"Details", "Ctrl+3"},
    {"Large Icons", "Ctrl+4"},
};

QString ToolTipWithKeys(const ButtonDesign& design) {
    return QStringLiteral("%1 (%2)").arg(QLatin1String(design.toolTip),
                                         QLatin1String(design.shownKeys));
}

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
            action->setToolTip(ToolTipWithKeys(design));
            action->setShortcut(
                QKeySequence(QLatin1String(design.keys), QKeySequence::PortableText));
            // The buttons show pictures only: a screen reader names them by the tooltip's text.
            widgetForAction(action)->setAccessibleName(QLatin1String(design.toolTip));
            widgetForAction(action)->setAccessibleDescription(QLatin1String(design.description));
            connect(action, &QAction::triggered, this, [this, index] { emit buttonClick(index); });
        }
        action->setObjectName(QLatin1String(design.name));
        buttons_ << action;
    }

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ExplorerViewMenu"));
    int entry = 0;
    for (const ViewEntry& view : kViewEntries) {
        ++entry;
        QAction* action = menu->addAction(QLatin1String(view.caption));
        action->setShortcut(QKeySequence(QLatin1String(view.keys), QKeySequence::PortableText));
        connect(action, &QAction::triggered, this, [this, entry] { emit buttonMenuClick(entry); });
        entries_ << action;
    }
    buttons_.front()->setMenu(menu);
    viewButton()->setPopupMode(QToolButton::MenuButtonPopup);
    setAccessibleName(QStringLiteral("Explorer toolbar"));
    setAccessibleDescription(
        QStringLiteral("Commands for the file list, the log and the folder contents; each has a "
                       "shortcut key."));
}

QToolButton* ExpToolBar::viewButton() const {
    return qobject_cast<QToolButton*>(widgetForAction(buttons_.front()));
}

}  // namespace tarvok::gui

namespace tarvok::gui {

void ExpToolBar::resizeEvent(QResizeEvent* event) {
    QToolBar::resizeEvent(event);
    fitButtons();
}

void ExpToolBar::changeEvent(QEvent* event) {
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        fitButtons();
    }
}

// A style with roomy tool buttons (Adwaita's) would push the last ones into an overflow menu
// that hides About and Help behind an arrow: where the buttons want more than the designed place
// holds, each gives up the same share of its width, and none is taller than the bar.
void ExpToolBar::fitButtons() {
    const int margin = style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
    const QRect room = contentsRect().adjusted(margin, margin, -margin, -margin);
    QList<QWidget*> items;
    int wanted = 0;
    for (QAction* action : actions()) {
        QWidget* item = widgetForAction(action);
        if (item == nullptr) {
            continue;
        }
        item->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        wanted += item->sizeHint().width();
        items << item;
    }
    const int spacing = layout() == nullptr ? 0 : layout()->spacing() * (int(items.size()) - 1);
    const int width = room.width() - spacing;
    for (QWidget* item : items) {
        const int hint = item->sizeHint().width();
        item->setMaximumSize(wanted <= width ? QWIDGETSIZE_MAX : hint * width / wanted,
                             room.height());
    }
}

}  // namespace tarvok::gui
