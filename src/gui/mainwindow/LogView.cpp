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
    widenRowsFor(count() - 1);
    scrollToItem(item(count() - 1));
}

void LogView::clearLog() {
    entries_.clear();
    widest_ = QSize();
    setGridSize(widest_);
    clear();
}

// A run adds its lines one at a time, and a list view measures every row again for each new one:
// a long run's end crawled. Rows laid out on a grid are not measured; the grid's cell is one
// line high and as wide as the widest line, so the scroll bar still reaches the end of each.
void LogView::widenRowsFor(int row) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QSize size = itemDelegate()->sizeHint(option, model()->index(row, 0));
    const QSize wider = widest_.expandedTo(size);
    if (wider != widest_) {
        widest_ = wider;
        setGridSize(widest_);
    }
}

}  // namespace tarvok::gui
