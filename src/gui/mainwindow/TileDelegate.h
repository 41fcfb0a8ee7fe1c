#pragma once

#include <QStyledItemDelegate>

namespace tarvok::gui {

// Draws an item of the explorer list as a tile: a large icon beside the file's name, with its
// type and size on a second line.
class TileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // No larger than the view's grid: a tile wider than its cell ran its second line under the
    // next tile's icon, and the rightmost tile past the view's edge.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace tarvok::gui
