#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QListView;

namespace tarvok::gui {

// What a screen reader reads of a FolderListView: a list with one item per entry of the shown
// folder, named by the entry's name; the current item has the focus.
class FolderListAccessible : public QAccessibleWidget {
public:
    explicit FolderListAccessible(QListView* view);
    ~FolderListAccessible() override;

    // Makes Qt use this interface for every FolderListView; once is enough.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QListView* view() const;
    QAccessibleInterface* itemFor(const QModelIndex& index) const;

    // The items handed out so far, by the model's identity of the entry (which outlives a move
    // to another row), so that each entry keeps one interface.
    mutable QHash<quintptr, QAccessible::Id> items_;
};

}  // namespace tarvok::gui
