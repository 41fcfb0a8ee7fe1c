#include "mainwindow/FolderTreeAccessible.h"

#include <QPointer>
#include <QTreeView>
#include <QWindow>

#include "mainwindow/ExplorerTree.h"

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

// One folder of the tree: its name, its place on the screen and whether it is open, selected
// or current.
class FolderRowAccessible : public QAccessibleInterface {
public:
    FolderRowAccessible(QTreeView* view, const QModelIndex& index) : view_(view), index_(index) {}

    bool isValid() const override { return view_ != nullptr && index_.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return view_ == nullptr ? nullptr : view_->window()->windowHandle();
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    void setText(QAccessible::Text /*which*/, const QString& /*text*/) override {}

    QString text(QAccessible::Text which) const override {
        if (which != QAccessible::Name || !isValid()) {
            return {};
        }
        return index_.data(Qt::DisplayRole).toString();
    }

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect place = view_->visualRect(index_);
        return QRect(view_->viewport()->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = view_->selectionModel()->isSelected(index_);
        state.focused = view_->hasFocus() && view_->currentIndex() == index_;
        state.expandable = view_->model()->hasChildren(index_);
        state.expanded = view_->isExpanded(index_);
        state.collapsed = state.expandable && !state.expanded;
        state.invisible = !view_->isVisible() || view_->visualRect(index_).isEmpty();
        state.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(index_));
        return state;
    }

    QModelIndex index() const { return index_; }
    const QTreeView* view() const { return view_.data(); }

private:
    QPointer<QTreeView> view_;
    QPersistentModelIndex index_;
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
    const QModelIndex wanted = index.siblingAtColumn(0);
    int row = 0;
    for (QModelIndex shown = TopRow(view); shown.isValid(); shown = view->indexBelow(shown)) {
        if (shown == wanted) {
            return row;
        }
        ++row;
    }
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
    if (index < 0) {
        return nullptr;
    }
    QModelIndex shown = TopRow(view());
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
    if (item == nullptr || item->view() != view() || !item->isValid()) {
        return -1;
    }
    return rowOf(view(), item->index());
}

QAccessibleInterface* FolderTreeAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    if (!view()->hasFocus() || !current.isValid()) {
        return nullptr;
    }
    return child(rowOf(view(), current));
}

QAccessibleInterface* FolderTreeAccessible::childAt(int x, int y) const {
    const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(inViewport);
    return index.isValid() ? child(rowOf(view(), index)) : nullptr;
}

}  // namespace tarvok::gui
