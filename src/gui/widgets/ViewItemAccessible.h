#pragma once

#include <QAbstractItemView>
#include <QAccessibleInterface>
#include <QPersistentModelIndex>
#include <QPointer>

namespace tarvok::gui {

// One item of an item view as a screen reader meets it: its name, its place on the screen and
// whether it is selected or current; current is focused only while the view has the keyboard
// focus. The view's own interface is its parent; each kind of view adds its states.
class ViewItemAccessible : public QAccessibleInterface {
public:
    ViewItemAccessible(QAbstractItemView* view, const QModelIndex& index, QAccessible::Role role)
        : view_(view), index_(index), role_(role) {}

    bool isValid() const override { return view_ != nullptr && index_.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return role_; }
    void setText(QAccessible::Text /*which*/, const QString& /*text*/) override {}
    QString text(QAccessible::Text which) const override;
    QRect rect() const override;
    QAccessible::State state() const override;

    int row() const { return index_.row(); }
    QModelIndex index() const { return index_; }
    const QAbstractItemView* itemView() const { return view_.data(); }

private:
    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex index_;
    QAccessible::Role role_;
};

}  // namespace tarvok::gui
