#pragma once

#include <QScrollArea>

namespace tarvok::gui {

// The body of a dialog that must fit small screens: as large as its contents while they fit
// under the cap, scrolling only beyond it. No frame and no tab stop of its own, so that where it
// fits the dialog looks and tabs as without it; the control that takes the focus is scrolled
// into view.
class FitScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FitScrollArea(QWidget* body, QWidget* parent = nullptr);

    // The most room the body may take; unbounded until the window is fitted to a screen.
    void setCap(const QSize& cap);
    QSize cap() const { return cap_; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFocused(QWidget* focused);

    QSize cap_;
};

}  // namespace tarvok::gui
