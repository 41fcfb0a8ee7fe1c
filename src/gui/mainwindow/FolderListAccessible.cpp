#include "mainwindow/FolderListAccessible.h"

#include <QListView>
#include <QPointer>
#include <QWindow>

#include "mainwindow/FolderListView.h"

namespace tarvok::gui {

namespace {

// One entry of the folder: its name, its place on the screen and whether it is selected or
// current.
class FolderItemAccessible : public QAccessibleInterface {
public:
    FolderItemAccessible(QListView* view, const QModelIndex& index) : view_(view), index_(index) {}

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
    QAccessible::Role role() const override { return QAccessible::ListItem; }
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
        state.multiSelectable = view_->selectionMode() == QAbstractItemView::ExtendedSelection;
        state.extSelectable = state.multiSelectable;
        state.focusable = true;
        state.selected = view_->selectionModel()->isSelected(index_);
        state.focused = view_->hasFocus() && view_->currentIndex() == index_;
        state.invisible = !view_->isVisible() || view_->visualRect(index_).isEmpty();
        state.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(index_));
        return state;
    }

    int row() const { return index_.row(); }
    QModelIndex index() const { return index_; }
    const QListView* view() const { return view_.data(); }

private:
    QPointer<QListView> view_;
    QPersistentModelIndex index_;
};

QAccessibleInterface* MakeFolderListAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(FolderListView::staticMetaObject.className())) {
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
    if (model == nullptr || index < 0 || index >= childCount()) {
        return nullptr;
    }
    return itemFor(model->index(index, view()->modelColumn(), view()->rootIndex()));
}

QAccessibleInterface* FolderListAccessible::itemFor(const QModelIndex& index) const {
    const auto known = items_.constFind(index.internalId());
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
    if (item == nullptr || item->view() != view() || !item->isValid()) {
        return -1;
    }
    return item->row();
}

QAccessibleInterface* FolderListAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    if (!view()->hasFocus() || !current.isValid() || current.parent() != view()->rootIndex()) {
        return nullptr;
    }
    return child(current.row());
}

QAccessibleInterface* FolderListAccessible::childAt(int x, int y) const {
    const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(inViewport);
    return index.isValid() && index.parent() == view()->rootIndex() ? child(index.row()) : nullptr;
}

}  // namespace tarvok::gui
