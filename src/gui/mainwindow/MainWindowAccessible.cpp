/*
 * Gives screen readers a flatter reading of the main window. A factory, installed once, hands Qt a
 * window interface for each Form1 and a pane interface for each group box that sits directly on
 * the canvas of the window's scrolling body. The window lists the canvas's children in the body's
 * place, so the panes read as its direct children. Each pane names the window as its parent, so
 * reading down and reading up agree.
 */
#include "mainwindow/MainWindowAccessible.h"

#include <QFocusFrame>
#include <QGroupBox>
#include <QMenu>

#include "mainwindow/MainWindow.h"
#include "widgets/FitScrollArea.h"

namespace tarvok::gui {

namespace {

// Like Qt's own reading of a widget's children: no windows, and nothing that only draws.
bool ReadAsChild(const QWidget* widget) {
    return !widget->isWindow() && qobject_cast<const QFocusFrame*>(widget) == nullptr &&
           qobject_cast<const QMenu*>(widget) == nullptr;
}

QList<QWidget*> ChildWidgets(const QWidget* parent) {
    QList<QWidget*> widgets;
    // children() keeps creation order, so the reading order follows the order the widgets were
    // made.
    for (QObject* object : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget != nullptr && ReadAsChild(widget)) {
            widgets << widget;
        }
    }
    return widgets;
}

// The window's scrolling body, when `widget` is one: a direct child of a main window.
const FitScrollArea* BodyOfMainWindow(const QWidget* widget) {
    const auto* body = qobject_cast<const FitScrollArea*>(widget);
    return body != nullptr && qobject_cast<const Form1*>(body->parentWidget()) != nullptr ? body
                                                                                          : nullptr;
}

// The main window whose body holds `pane` directly; null for any other widget.
QWidget* MainWindowAbove(const QWidget* pane) {
    // A QScrollArea puts its widget inside a viewport, so the body sits two levels above the
    // canvas.
    const QWidget* canvas = pane->parentWidget();
    const QWidget* viewport = canvas != nullptr ? canvas->parentWidget() : nullptr;
    const FitScrollArea* body =
        viewport != nullptr ? BodyOfMainWindow(viewport->parentWidget()) : nullptr;
    // Checking that the canvas is the body's scrolled widget rejects a group box placed in the
    // viewport some other way.
    return body != nullptr && body->widget() == canvas ? body->parentWidget() : nullptr;
}

// A pane of the main window's body (a group box), read as Qt reads a group box, with the
// window as its parent.
class BodyPaneAccessible : public QAccessibleWidget {
public:
    BodyPaneAccessible(QGroupBox* pane, QWidget* window)
        : QAccessibleWidget(pane, QAccessible::Grouping), window_(window) {}

    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(window_);
    }

    QString text(QAccessible::Text which) const override {
        // A name set on the pane wins; otherwise the title is read with its mnemonic ampersands
        // removed, so "&Files" reads as "Files".
        if (which == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const QGroupBox*>(widget())->title().remove(QLatin1Char('&'));
        }
        return QAccessibleWidget::text(which);
    }

private:
    QWidget* window_;
};

QAccessibleInterface* MakeMainWindowAccessible(const QString& /*className*/, QObject* object) {
    if (auto* form = qobject_cast<Form1*>(object)) {
        return new MainWindowAccessible(form);
    }
    auto* pane = qobject_cast<QGroupBox*>(object);
    QWidget* window = pane != nullptr ? MainWindowAbove(pane) : nullptr;
    // Returning null leaves every other object to Qt's own reading.
    return window != nullptr ? new BodyPaneAccessible(pane, window) : nullptr;
}

}  // namespace

MainWindowAccessible::MainWindowAccessible(QWidget* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

void MainWindowAccessible::install() {
    // The static's initializer runs only on the first call, so building several windows installs
    // one factory.
    static const bool kInstalled = [] {
        QAccessible::installFactory(&MakeMainWindowAccessible);
        return true;
    }();
    (void)kInstalled;
}

QList<QWidget*> MainWindowAccessible::readChildren() const {
    QList<QWidget*> read;
    // With window children [body, X] and the canvas holding panes A and B, the reading is [A, B,
    // X].
    for (QWidget* child : ChildWidgets(widget())) {
        const FitScrollArea* body = BodyOfMainWindow(child);
        if (body != nullptr && body->widget() != nullptr) {
            read << ChildWidgets(body->widget());
        } else {
            read << child;
        }
    }
    return read;
}

int MainWindowAccessible::childCount() const {
    return static_cast<int>(readChildren().size());
}

QAccessibleInterface* MainWindowAccessible::child(int index) const {
    // The list is rebuilt on each call, so indices follow the widgets as they stand; out of range
    // gives null.
    const QList<QWidget*> read = readChildren();
    return index >= 0 && index < read.size() ? QAccessible::queryAccessibleInterface(read[index])
                                             : nullptr;
}

int MainWindowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    auto* widget = child != nullptr ? qobject_cast<QWidget*>(child->object()) : nullptr;
    // A widget left out of the reading, such as the body itself, gives -1.
    return widget != nullptr ? static_cast<int>(readChildren().indexOf(widget)) : -1;
}

}  // namespace tarvok::gui
