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
    // A name with a line break would show as two entries, and save as two lines.
    entries_.push_back(LineSafe(entry));
    addItem(QString::fromStdString(entries_.back()));
    scrollToItem(item(count() - 1));
}

void LogView::clearLog() {
    entries_.clear();
    clear();
}

}  // namespace tarvok::gui
