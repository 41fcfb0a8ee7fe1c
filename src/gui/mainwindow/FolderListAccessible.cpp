/*
 * Gives a screen reader one accessible item for each row under the view's root index, in the
 * view's model column. install registers a factory once, and that factory builds a
 * FolderListAccessible only for a FolderListView. child, focusChild and childAt turn a row into an
 * item through itemFor. itemFor caches the registered interface ids by the model's internalId, so
 * asking for the same entry twice returns the same interface. The destructor unregisters every id
 * still held.
 */
#include "mainwindow/FolderListAccessible.h"

#include <QListView>
#include <QPointer>

#include "mainwindow/FolderListView.h"
#include "widgets/ViewItemAccessible.h"

namespace tarvok::gui {

namespace {

// One entry of the folder; more than one may be selected.
class FolderItemAccessible : public ViewItemAccessible {
public:
    FolderItemAccessible(QListView* view, const QModelIndex& index)
        : ViewItemAccessible(view, index, QAccessible::ListItem), list_(view) {}

    QAccessible::State state() const override {
        QAccessible::State state = ViewItemAccessible::state();
        if (isValid()) {
            // Only ExtendedSelection reports the item as multi- and extended-selectable. Any other
            // selection mode reports neither.
            state.multiSelectable = list_->selectionMode() == QAbstractItemView::ExtendedSelection;
            state.extSelectable = state.multiSelectable;
        }
        return state;
    }

private:
    QPointer<QListView> list_;
};

QAccessibleInterface* MakeFolderListAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(FolderListView::staticMetaObject.className())) {
        // The class-name check is what makes the static_cast sound. For any other class the
        // factory returns nullptr, which leaves that widget to Qt's other factories.
        return new FolderListAccessible(static_cast<QListView*>(object));
    }
    return nullptr;
}

}  // namespace

FolderListAccessible::FolderListAccessible(QListView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

FolderListAccessible::~FolderListAccessible() {
    for (const QAccessible::Id id : std::as_const(items_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void FolderListAccessible::install() {
    // A function-local static is initialised only once, even across threads, so the factory is
    // installed once however many views are built.
    static const bool kInstalled = [] {
        QAccessible::installFactory(&MakeFolderListAccessible);
        return true;
    }();
    (void)kInstalled;
}

QListView* FolderListAccessible::view() const {
    return static_cast<QListView*>(widget());
}

int FolderListAccessible::childCount() const {
    const QAbstractItemModel* model = view()->model();
    return model == nullptr ? 0 : model->rowCount(view()->rootIndex());
}

QAccessibleInterface* FolderListAccessible::child(int index) const {
    const QAbstractItemModel* model = view()->model();
    // Refusing out-of-range rows keeps model->index from being asked for a row that does not
    // exist.
    if (model == nullptr || index < 0 || index >= childCount()) {
        return nullptr;
    }
    return itemFor(model->index(index, view()->modelColumn(), view()->rootIndex()));
}

QAccessibleInterface* FolderListAccessible::itemFor(const QModelIndex& index) const {
    const auto known = items_.constFind(index.internalId());
    // A cached interface is reused only while its stored index still equals the one asked for,
    // meaning the same row, column, id and model. Otherwise it is unregistered, and insert below
    // replaces the stale id under the same key.
    if (known != items_.constEnd()) {
        auto* item =
            static_cast<FolderItemAccessible*>(QAccessible::accessibleInterface(known.value()));
        if (item != nullptr && item->index() == index) {
            return item;
        }
        // An entry gone since, whose identity the model now gives another.
        QAccessible::deleteAccessibleInterface(known.value());
    }
    auto* item = new FolderItemAccessible(view(), index);
    items_.insert(index.internalId(), QAccessible::registerAccessibleInterface(item));
    return item;
}

int FolderListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const FolderItemAccessible*>(child);
    // -1 means "not my child". It covers foreign interfaces, items of another view, and items
    // whose entry has gone.
    if (item == nullptr || item->itemView() != view() || !item->isValid()) {
        return -1;
    }
    return item->row();
}

QAccessibleInterface* FolderListAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    // There is no focus child while the view lacks focus, or while the current index is not a
    // direct entry of the shown folder.
    if (!view()->hasFocus() || !current.isValid() || current.parent() != view()->rootIndex()) {
        return nullptr;
    }
    return child(current.row());
}

QAccessibleInterface* FolderListAccessible::childAt(int x, int y) const {
    // x and y come in screen coordinates, but indexAt works in viewport coordinates.
    const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(inViewport);
    return index.isValid() && index.parent() == view()->rootIndex() ? child(index.row()) : nullptr;
}

}  // namespace tarvok::gui
