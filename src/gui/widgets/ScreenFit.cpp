#include "widgets/ScreenFit.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "widgets/FitScrollArea.h"

namespace tarvok::gui {

namespace {

// Guesses on the safe side until the window manager's frame is known: borders of a few pixels
// (Windows counts its invisible resize borders of about 8), and a title bar no taller than two
// lines of the window's text (desktops draw them from about 1.3 to 2 lines).
constexpr int kEstimatedBorder = 8;
constexpr int kTitleBarLines = 2;

// The frame's origin moved so that the frame lies inside the area, for a frame no larger than it.
int Clamped(int start, int length, int areaStart, int areaLength) {
    return std::clamp(start, areaStart, areaStart + std::max(0, areaLength - length));
}

}  // namespace

QRect FrameInside(const QRect& frame, const QRect& available) {
    if (available.contains(frame)) {
        return frame;
    }
    QRect fitted(QPoint(0, 0), frame.size().boundedTo(available.size()));
    fitted.moveCenter(frame.center());
    fitted.moveLeft(Clamped(fitted.left(), fitted.width(), available.left(), available.width()));
    fitted.moveTop(Clamped(fitted.top(), fitted.height(), available.top(), available.height()));
    return fitted;
}

QMargins FrameMarginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins real(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (!real.isNull() || window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        return real;
    }
    const int title =
        std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window),
                 kTitleBarLines * window.fontMetrics().height());
    return {kEstimatedBorder, title + kEstimatedBorder, kEstimatedBorder, kEstimatedBorder};
}

void FitWindowTo(QWidget& window, const QRect& available) {
    const QMargins margins = FrameMarginsOf(window);
    auto* body = window.findChild<FitScrollArea*>();
    if (body != nullptr && window.layout() != nullptr) {
        // What the window needs besides its body, measured with the body at its full size.
        body->setCap(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        window.layout()->activate();
        const QSize chrome = window.sizeHint() - body->sizeHint();
        body->setCap(available.size().shrunkBy(margins) - chrome);
        window.layout()->activate();
    } else if (window.minimumSize() != window.maximumSize()) {
        // A window that lays itself out at any size (the save dialog) is made small enough.
        window.resize(window.size().boundedTo(available.size().shrunkBy(margins)));
    }
    const QRect frame(window.pos(), window.size().grownBy(margins));
    window.move(FrameInside(frame, available).topLeft());
}

ScreenFit::ScreenFit(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    // The show event comes before the window appears, so it appears at its fitted size.
    auto* window = qobject_cast<QWidget*>(watched);
    if (window != nullptr && window == parent() && event->type() == QEvent::Show) {
        if (const QScreen* where = window->screen()) {
            const bool placed = window->testAttribute(Qt::WA_Moved);
            FitWindowTo(*window, where->availableGeometry());
            // A dialog not placed by its caller still centres itself over its parent, now at
            // its fitted size.
            if (!placed) {
                window->setAttribute(Qt::WA_Moved, false);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tarvok::gui
