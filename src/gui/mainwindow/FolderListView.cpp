#include "mainwindow/FolderListView.h"

#include <QAccessible>

#include "mainwindow/FolderListAccessible.h"

namespace tarvok::gui {

FolderListView::FolderListView(QWidget* parent) : QListView(parent) {
    FolderListAccessible::install();
}

void FolderListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QListView's own event would name the wrong item; the base class's work is still needed.
    if (QAccessible::isActive() && hasFocus() && current.isValid() &&
        current.parent() == rootIndex()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(current.row());
        QAccessible::updateAccessibility(&focus);
    }
    QAbstractItemView::currentChanged(current, previous);
}

void FolderListView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
    if (QAccessible::isActive() && isVisible()) {
        // One event for the change, whatever its size; the items' states say what is selected.
        QAccessibleEvent within(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&within);
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace tarvok::gui
