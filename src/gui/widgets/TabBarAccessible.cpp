/*
 * Gives a tab bar its own accessible tree. A factory that Qt consults when it needs an interface
 * for a QTabBar makes the bar's interface, which reports one child per tab. Each child reads its
 * caption, tooltip, place and state from the bar each time it is asked. Child interfaces are made
 * on first request, registered with QAccessible and kept by Id in tabs_, so a tab answers with the
 * same interface every time, and the bar's destructor deletes them. A tab counts as focused only
 * while it is current and the bar itself has the keyboard focus.
 */
#include "widgets/TabBarAccessible.h"

#include <QPointer>
#include <QTabBar>
#include <QWindow>

namespace tarvok::gui {

namespace {

// One tab, held only as its bar and a position, so it describes whichever tab is at that position
// now.
class TabAccessible : public QAccessibleInterface {
public:
    TabAccessible(QTabBar* bar, int index) : bar_(bar), index_(index) {}

    // The QPointer turns null when the bar is destroyed, and a position at or past count() means
    // the tab was removed; either way every query below answers empty or invalid.
    bool isValid() const override { return bar_ != nullptr && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return bar_ == nullptr ? nullptr : bar_->window()->windowHandle();
    }
    // Asking Qt for the bar's interface goes through the factory below, so a tab's parent is the
    // TabBarAccessible that made it.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    void setText(QAccessible::Text /*which*/, const QString& /*text*/) override {}

    QString text(QAccessible::Text which) const override {
        if (!isValid()) {
            return {};
        }
        switch (which) {
            case QAccessible::Name:
                // The mnemonic marker is dropped, so that "&Files" is read as "Files".
                return bar_->tabText(index_).remove(QLatin1Char('&'));
            case QAccessible::Description:
                return bar_->tabToolTip(index_);
            default:
                return {};
        }
    }

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect place = bar_->tabRect(index_);
        // tabRect is in the bar's coordinates; screen readers expect screen coordinates, hence the
        // mapping.
        return QRect(bar_->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const bool current = bar_->currentIndex() == index_;
        state.selectable = true;
        state.selected = current;
        state.focusable = bar_->focusPolicy() != Qt::NoFocus;
        // Focus needs the bar's focus as well as being current; this is what keeps a dialog from
        // reporting two focus owners.
        state.focused = current && bar_->hasFocus();
        state.disabled = !bar_->isTabEnabled(index_);
        // Hidden if the whole bar is hidden or just this tab is.
        state.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        return state;
    }

    int index() const { return index_; }
    const QTabBar* bar() const { return bar_.data(); }

private:
    QPointer<QTabBar> bar_;
    int index_;
};

// Returns null for any other class name, which leaves the object to Qt's own interfaces.
QAccessibleInterface* MakeTabBarAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QTabBar")) {
        return new TabBarAccessible(static_cast<QTabBar*>(object));
    }
    return nullptr;
}

}  // namespace

TabBarAccessible::TabBarAccessible(QTabBar* bar)
    : QAccessibleWidget(bar, QAccessible::PageTabList) {}

TabBarAccessible::~TabBarAccessible() {
    // The registered tab interfaces stay in QAccessible's cache until deleted by Id, so each one
    // made for this bar is deleted here.
    for (const QAccessible::Id id : std::as_const(tabs_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void TabBarAccessible::install() {
    // The static's initializer runs once, so repeated calls never install the factory twice.
    static const bool kInstalled = [] {
        QAccessible::installFactory(&MakeTabBarAccessible);
        return true;
    }();
    (void)kInstalled;
}

QTabBar* TabBarAccessible::bar() const {
    return static_cast<QTabBar*>(widget());
}

int TabBarAccessible::childCount() const {
    return bar()->count();
}

QAccessibleInterface* TabBarAccessible::child(int index) const {
    if (index < 0 || index >= bar()->count()) {
        return nullptr;
    }
    // Interfaces are made for every missing position up to index, in order, so tabs_[i] is always
    // tab i: with 5 tabs, a first call of child(3) makes tabs 0 to 3.
    while (tabs_.size() <= index) {
        auto* tab = new TabAccessible(bar(), static_cast<int>(tabs_.size()));
        tabs_ << QAccessible::registerAccessibleInterface(tab);
    }
    return QAccessible::accessibleInterface(tabs_.at(index));
}

int TabBarAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // dynamic_cast rejects interfaces of other kinds, and the bar check rejects tabs of another
    // bar.
    const auto* tab = dynamic_cast<const TabAccessible*>(child);
    return tab != nullptr && tab->bar() == bar() && tab->isValid() ? tab->index() : -1;
}

QAccessibleInterface* TabBarAccessible::focusChild() const {
    // With no tabs currentIndex() is -1, which child() turns into null.
    return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
}

}  // namespace tarvok::gui
