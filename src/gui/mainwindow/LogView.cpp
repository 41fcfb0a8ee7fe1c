#include "mainwindow/LogView.h"

#include "mainwindow/CutShortTips.h"

namespace tarvok::gui {

LogView::LogView(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("lstLog"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new CutShortTips(this));
}

void LogView::append(const std::string& entry) {
    entries_.push_back(entry);
    addItem(QString::fromStdString(entry));
    scrollToItem(item(count() - 1));
}

void LogView::clearLog() {
    entries_.clear();
    clear();
}

}  // namespace tarvok::gui
