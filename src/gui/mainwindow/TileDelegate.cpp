/*
 * Gives each tile of a list over a file system model a second line, the item's type and for a file
 * its size column's text, and keeps each tile inside the view's grid cell.
 */
#include "mainwindow/TileDelegate.h"

#include <QFileSystemModel>
#include <QListView>

namespace tarvok::gui {

void TileDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
    // Any other model keeps the one-line text.
    if (model == nullptr) {
        return;
    }
    QString second = model->type(index);
    if (!model->isDir(index)) {
        second += QStringLiteral(", ") + index.siblingAtColumn(1).data().toString();
    }
    option->text += QChar(QChar::LineSeparator) + second;
    option->textElideMode = Qt::ElideRight;
}

QSize TileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize wanted = QStyledItemDelegate::sizeHint(option, index);
    const auto* view = qobject_cast<const QListView*>(option.widget);
    // Without a grid there is no cell to fit.
    if (view == nullptr || !view->gridSize().isValid()) {
        return wanted;
    }
    // The cell less the spacing that keeps two tiles apart; the text is cut short to fit.
    return wanted.boundedTo(view->gridSize() - QSize(view->spacing() + 2, 0));
}

}  // namespace tarvok::gui
