#pragma once

#include <QStyledItemDelegate>

namespace tarvok::gui {

// Draws each folder of the folder chooser indented by its depth (the width of three blanks a
// level, kept in kDepthRole), so that the folder's name stays only its name: what a screen
// reader reads and what typing a first letter finds. The row's highlight keeps its full width.
class FolderIndent : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kDepthRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The indentation of that row, in pixels.
    static int indentOf(const QStyleOptionViewItem& option, const QModelIndex& index);
};

}  // namespace tarvok::gui
