#pragma once

#include <QFocusFrame>
#include <QPointer>

namespace tarvok::gui {

// A ring in the palette's highlight colour around whichever widget of the window has the
// keyboard focus. Some tab stops draw no focus of their own (an empty list, a styled button, a
// picture-only button), so the window draws it for all of them alike. It lies over the whole
// window and lets every mouse event through. A focus frame to Qt, which leaves it out of what a
// screen reader reads (a plain widget read as an unnamed pane as large as the window).
class FocusRing : public QFocusFrame {
    Q_OBJECT
public:
    explicit FocusRing(QWidget* window);

    // The widget the ring is drawn around now; nullptr when none of this window has the focus.
    QWidget* ringed() const { return ringed_; }
    // The ring's rectangle in the window's coordinates; empty when there is no ring.
    QRect ringRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focused);

    QPointer<QWidget> ringed_;
};

}  // namespace tarvok::gui
