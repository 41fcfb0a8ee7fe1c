#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

namespace tarvok::gui {

// Where a window's frame (title bar and borders included) goes in the screen's available area:
// where it was when it fits, otherwise no larger than the area and moved inside it, its centre
// kept where possible.
QRect FrameInside(const QRect& frame, const QRect& available);

// The title bar and borders around the window: the real ones once the window manager has drawn
// them, otherwise an estimate, so that a window fitted before it is first shown still keeps its
// title bar on the screen.
QMargins FrameMarginsOf(const QWidget& window);

// Caps the window's scrolling body (its FitScrollArea) so that the whole frame fits the area,
// and moves the window inside the area. A window without such a body is made no larger than the
// area, where its size is free, and moved.
void FitWindowTo(QWidget& window, const QRect& available);

// Fits the window to its screen's available area each time it is shown.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    explicit ScreenFit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tarvok::gui
