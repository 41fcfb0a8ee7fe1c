#include "dialogs/FolderIndent.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace tarvok::gui {

namespace {

constexpr int kBlanksPerLevel = 3;

}  // namespace

int FolderIndent::indentOf(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const int depth = index.data(kDepthRole).toInt();
    return QFontMetrics(option.font).horizontalAdvance(QString(depth * kBlanksPerLevel, ' '));
}

void FolderIndent::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const QWidget* view = option.widget;
    QStyle* style = view != nullptr ? view->style() : QApplication::style();
    // The row's background, highlight and focus over its full width first,
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    row.text.clear();
    row.icon = QIcon();
    row.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);
    // then the picture and the name, moved right by the depth.
    QStyleOptionViewItem content(option);
    initStyleOption(&content, index);
    content.rect.adjust(indentOf(option, index), 0, 0, 0);
    content.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &content, painter, view);
}

QSize FolderIndent::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += indentOf(option, index);
    return size;
}

}  // namespace tarvok::gui
