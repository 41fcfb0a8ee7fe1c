#pragma once

#include <QAccessibleWidget>
#include <QList>

class QTabBar;

namespace tarvok::gui {

// What a screen reader reads of a tab bar: its tabs, named by their captions, the current one
// selected and focused only while the bar itself has the focus. Qt's own tab reports the focus
// whenever it is current, so that a dialog with a tab page seemed to have two focus owners.
class TabBarAccessible : public QAccessibleWidget {
public:
    explicit TabBarAccessible(QTabBar* bar);
    ~TabBarAccessible() override;

    // Makes Qt use this interface for every tab bar created from then on.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;

private:
    QTabBar* bar() const;

    mutable QList<QAccessible::Id> tabs_;  // one interface a tab, made when first asked for
};

}  // namespace tarvok::gui
