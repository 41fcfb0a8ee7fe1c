#include "dialogs/FolderIndent.h"

namespace tarvok::gui {

namespace {

constexpr int kBlanksPerLevel = 3;

}  // namespace

void FolderIndent::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const int depth = index.data(kDepthRole).toInt();
    // Drawn and measured with the blanks; the item's own text never has them.
    option->text.prepend(QString(depth * kBlanksPerLevel, QLatin1Char(' ')));
}

}  // namespace tarvok::gui
