/*
 * Reads each property of a view item live from the view and a persistent index, so the answers
 * follow the row as it moves. Once the view is destroyed or the row is removed, every query
 * answers empty and the state reports invalid.
 */
#include "widgets/ViewItemAccessible.h"

#include <QWindow>

namespace tarvok::gui {

QWindow* ViewItemAccessible::window() const {
    return view_ == nullptr ? nullptr : view_->window()->windowHandle();
}

QAccessibleInterface* ViewItemAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(view_.data());
}

QString ViewItemAccessible::text(QAccessible::Text which) const {
    if (which != QAccessible::Name || !isValid()) {
        return {};
    }
    // Only the name is given, taken as the item's display text.
    return index_.data(Qt::DisplayRole).toString();
}

QRect ViewItemAccessible::rect() const {
    if (!isValid()) {
        return {};
    }
    const QRect place = view_->visualRect(index_);
    // visualRect is relative to the viewport, not the view, so the viewport does the mapping.
    return {view_->viewport()->mapToGlobal(place.topLeft()), place.size()};
}

QAccessible::State ViewItemAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = view_->selectionModel()->isSelected(index_);
    state.focused = view_->hasFocus() && view_->currentIndex() == index_;
    // An empty visual rect means the view does not lay the item out, as for a row under a
    // collapsed parent.
    state.invisible = !view_->isVisible() || view_->visualRect(index_).isEmpty();
    // Offscreen when the item lies outside the viewport, for example when it is scrolled away.
    state.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(index_));
    return state;
}

}  // namespace tarvok::gui
