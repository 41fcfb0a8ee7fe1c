#include "mainwindow/TileDelegate.h"

#include <QFileSystemModel>

namespace tarvok::gui {

void TileDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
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

}  // namespace tarvok::gui
