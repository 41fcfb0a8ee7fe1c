#pragma once

#include <QStyledItemDelegate>

namespace tarvok::gui {

// An item delegate that shows a cell's whole text as its tooltip where the view cuts it short:
// elided in a narrow column, or running past the visible edge of the view, followed by the
// cell's own tooltip, if any. A cell shown in full keeps its own tooltip alone.
class CutShortTips : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Whether the view shows less than the whole text of the cell.
    bool isCutShort(const QAbstractItemView& view, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const;
};

}  // namespace tarvok::gui
