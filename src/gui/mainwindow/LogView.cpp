#include "mainwindow/LogView.h"

#include "common/PrintableText.h"
#include "mainwindow/CutShortTips.h"

namespace tarvok::gui {

LogView::LogView(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("lstLog"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new CutShortTips(this));
}

void LogView::append(const std::string& entry) {
    // A name with a line break would add a line of its own making, on screen and in the saved log.
    entries_.push_back(LineSafe(entry));
    addItem(QString::fromStdString(entries_.back()));
    scrollToItem(item(count() - 1));
}

void LogView::clearLog() {
    entries_.clear();
    clear();
}

}  // namespace tarvok::gui
