#pragma once

#include <QToolBar>

class QToolButton;

namespace tarvok::gui {

// toolExp: the toolbar of the explorer frame, seven buttons by index (1 Explorer View with its
// drop-down, 2 Delete, 3 Clear, 4 Save Log, 5 a gap, 6 About, 7 Help). It only announces which
// button or drop-down entry was chosen; the window carries the commands out. Every command has
// a shortcut, named in its tooltip; the drop-down's entries are Ctrl+1 to Ctrl+4, which work
// once the window takes the entries among its own actions.
class ExpToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit ExpToolBar(QWidget* parent = nullptr);

    // Button 1 to 7; button 5 is the separator.
    QAction* button(int index) const { return buttons_.at(index - 1); }
    // Entry 1 to 4 of button 1's drop-down: "List", "Small Icons", "Details", "Large Icons".
    QAction* dropDownEntry(int index) const { return entries_.at(index - 1); }
    QToolButton* viewButton() const;

signals:
    void buttonClick(int index);
    void buttonMenuClick(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitButtons();

    QList<QAction*> buttons_;
    QList<QAction*> entries_;
};

}  // namespace tarvok::gui
