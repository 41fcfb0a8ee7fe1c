#pragma once

#include <QAccessibleWidget>
#include <QList>

namespace tarvok::gui {

// What a screen reader reads of the main window: a frame, as the platform's own windows are
// (Qt reads a top-level plain widget as an unnamed pane), whose panes are its own children.
// The scrolling body that holds them on a small screen, its viewport and the designed canvas
// inside are left out: each was an unnamed pane the size of the window.
class MainWindowAccessible : public QAccessibleWidget {
public:
    explicit MainWindowAccessible(QWidget* window);

    // Makes Qt use this interface for every Form1, and read the panes of its body as the
    // window's children; once is enough.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

private:
    // The widgets read as the window's children, in order: the window's own, with the body's
    // panes in the body's place.
    QList<QWidget*> readChildren() const;
};

}  // namespace tarvok::gui
