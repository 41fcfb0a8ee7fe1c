/*
 * Presents an ExplorerTree to a screen reader as a flat run of the rows on show. Rows are counted
 * from the first top-level row, following indexBelow, which descends only into expanded folders.
 * For example, with A expanded over A1 and A2, then B, the rows are A=0, A1=1, A2=2, B=3 and
 * childCount is 4; collapsing A makes B row 1. child, rowOf and childCount each walk this run, so
 * each call costs time in proportion to the rows on show. Interfaces are cached by internalId and
 * replaced when stale, in the same way as in the folder list.
 */
#include "mainwindow/FolderTreeAccessible.h"

#include <QPointer>
#include <QTreeView>

#include "mainwindow/ExplorerTree.h"
#include "widgets/ViewItemAccessible.h"

namespace tarvok::gui {

namespace {

// The first row on show; the rows below it follow through indexBelow.
QModelIndex TopRow(const QTreeView* view) {
    const QAbstractItemModel* model = view->model();
    if (model == nullptr || model->rowCount(view->rootIndex()) == 0) {
        return {};
    }
    return model->index(0, 0, view->rootIndex());
}

// One folder of the tree, open or closed.
class FolderRowAccessible : public ViewItemAccessible {
public:
    FolderRowAccessible(QTreeView* view, const QModelIndex& index)
        : ViewItemAccessible(view, index, QAccessible::TreeItem), tree_(view) {}

    QAccessible::State state() const override {
        QAccessible::State state = ViewItemAccessible::state();
        if (isValid()) {
            // expandable comes from the model's hasChildren. collapsed is set only for an
            // expandable row that is not expanded, so a folder without children reports neither
            // expanded nor collapsed.
            state.expandable = tree_->model()->hasChildren(index());
            state.expanded = tree_->isExpanded(index());
            state.collapsed = state.expandable && !state.expanded;
        }
        return state;
    }

private:
    QPointer<QTreeView> tree_;
};

QAccessibleInterface* MakeFolderTreeAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(ExplorerTree::staticMetaObject.className())) {
        return new FolderTreeAccessible(static_cast<QTreeView*>(object));
    }
    return nullptr;
}

}  // namespace

FolderTreeAccessible::FolderTreeAccessible(QTreeView* view)
    : QAccessibleWidget(view, QAccessible::Tree) {}

FolderTreeAccessible::~FolderTreeAccessible() {
    for (const QAccessible::Id id : std::as_const(items_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void FolderTreeAccessible::install() {
    static const bool kInstalled = [] {
        QAccessible::installFactory(&MakeFolderTreeAccessible);
        return true;
    }();
    (void)kInstalled;
}

int FolderTreeAccessible::rowOf(const QTreeView* view, const QModelIndex& index) {
    // The walk compares column-0 indexes only. An index from another column, such as one that
    // indexAt returns for a click on a later column, still finds its row.
    const QModelIndex wanted = index.siblingAtColumn(0);
    int row = 0;
    for (QModelIndex shown = TopRow(view); shown.isValid(); shown = view->indexBelow(shown)) {
        if (shown == wanted) {
            return row;
        }
        ++row;
    }
    // -1 is returned for a folder that is not on show, for example one under a collapsed parent.
    return -1;
}

QTreeView* FolderTreeAccessible::view() const {
    return static_cast<QTreeView*>(widget());
}

int FolderTreeAccessible::childCount() const {
    int rows = 0;
    for (QModelIndex shown = TopRow(view()); shown.isValid(); shown = view()->indexBelow(shown)) {
        ++rows;
    }
    return rows;
}

QAccessibleInterface* FolderTreeAccessible::child(int index) const {
    // This also catches the -1 from rowOf, so focusChild and childAt give nullptr for a folder
    // that is not on show.
    if (index < 0) {
        return nullptr;
    }
    QModelIndex shown = TopRow(view());
    // The walk stops early when the rows run out. An index past the last row therefore leaves
    // shown invalid, and child returns nullptr.
    for (int row = 0; row < index && shown.isValid(); ++row) {
        shown = view()->indexBelow(shown);
    }
    return shown.isValid() ? itemFor(shown) : nullptr;
}

QAccessibleInterface* FolderTreeAccessible::itemFor(const QModelIndex& index) const {
    const auto known = items_.constFind(index.internalId());
    if (known != items_.constEnd()) {
        auto* item =
            static_cast<FolderRowAccessible*>(QAccessible::accessibleInterface(known.value()));
        if (item != nullptr && item->index() == index) {
            return item;
        }
        // A folder gone since, whose identity the model now gives another.
        QAccessible::deleteAccessibleInterface(known.value());
    }
    auto* item = new FolderRowAccessible(view(), index);
    items_.insert(index.internalId(), QAccessible::registerAccessibleInterface(item));
    return item;
}

int FolderTreeAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const FolderRowAccessible*>(child);
    if (item == nullptr || item->itemView() != view() || !item->isValid()) {
        return -1;
    }
    return rowOf(view(), item->index());
}

QAccessibleInterface* FolderTreeAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    // Without focus there is no focus child. A current folder hidden under a collapsed parent also
    // yields nullptr, through rowOf's -1.
    if (!view()->hasFocus() || !current.isValid()) {
        return nullptr;
    }
    return child(rowOf(view(), current));
}

QAccessibleInterface* FolderTreeAccessible::childAt(int x, int y) const {
    // Screen coordinates are mapped into the viewport, because that is where indexAt works. Any
    // column of the row maps back to the row through rowOf.
    const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(inViewport);
    return index.isValid() ? child(rowOf(view(), index)) : nullptr;
}

}  // namespace tarvok::gui
