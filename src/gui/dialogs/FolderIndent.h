#pragma once

#include <QStyledItemDelegate>

namespace tarvok::gui {

// Draws each folder of the folder chooser indented by its depth (kDepthRole): three blanks a
// level before the name, as the list always looked, while the folder's name stays only its name:
// what a screen reader reads and what typing a first letter finds.
class FolderIndent : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kDepthRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace tarvok::gui
