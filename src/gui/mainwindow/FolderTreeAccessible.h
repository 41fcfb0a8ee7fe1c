#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QTreeView;

namespace tarvok::gui {

// What a screen reader reads of the folder tree: a tree with one item per row on show, top to
// bottom, named by the folder's name. Only while the tree has the keyboard focus is its current
// row focused: the tree always keeps the chosen folder as its current row, and Qt's own reading
// called that row focused wherever the focus was.
class FolderTreeAccessible : public QAccessibleWidget {
public:
    explicit FolderTreeAccessible(QTreeView* view);
    ~FolderTreeAccessible() override;

    // Makes Qt use this interface for every ExplorerTree; once is enough.
    static void install();

    // The place among the rows on show of the row showing `index`; -1 when it does not show.
    static int rowOf(const QTreeView* view, const QModelIndex& index);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QTreeView* view() const;
    QAccessibleInterface* itemFor(const QModelIndex& index) const;

    // The items handed out so far, by the model's identity of the folder (which outlives a move
    // to another row), so that each folder keeps one interface.
    mutable QHash<quintptr, QAccessible::Id> items_;
};

}  // namespace tarvok::gui
