/*
 * Decides for each cell whether an item view shows less than its whole text, and for tooltip
 * events on such cells shows the full text with the cell's own tooltip after it. helpEvent asks
 * isCutShort, which measures the text against the room the style leaves it. Any other event, and
 * any cell shown in full, goes to the base delegate.
 */
#include "mainwindow/CutShortTips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace tarvok::gui {

bool CutShortTips::isCutShort(const QAbstractItemView& view, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // A copy filled from the index, so the text and font that are measured are the cell's own and
    // not the caller's.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.text.isEmpty()) {
        return false;
    }
    const QStyle* style = view.style();
    // The room the style gives the text, less its margins, and of that only what the view shows.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &cell, &view) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, &view)
                               .adjusted(margin, 0, -margin, 0)
                               .intersected(view.viewport()->rect());
    // With flags 0 the width is that of the longest line, so 120 px of text in an 80 px rect
    // counts as cut short.
    return cell.fontMetrics.size(0, cell.text).width() > textRect.width();
}

bool CutShortTips::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || view == nullptr || !index.isValid() ||
        !isCutShort(*view, option, index)) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // The cell's own tooltip, if any, follows the whole text.
    QString tip = index.data(Qt::DisplayRole).toString();
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty()) {
        tip += QLatin1Char('\n') + own;
    }
    // Passing the cell's rect hides the tip once the mouse leaves that cell.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

}  // namespace tarvok::gui
