/*
 * A transparent child covering the whole window that rings the focused widget: focus changes pick
 * the widget, the window's resizes and new children keep it full-size and on top, and painting
 * outlines what the widget's parents leave visible.
 */
#include "widgets/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace tarvok::gui {

namespace {

constexpr int kRingWidth = 2;

}  // namespace

FocusRing::FocusRing(QWidget* window) : QFocusFrame(window) {
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Its coordinates are the window's, which ringRect's result relies on.
    setGeometry(window->rect());
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    raise();
    // A focus frame waits for the widget it is given, hidden; this one follows the focus itself.
    show();
}

QRect FocusRing::ringRect() const {
    if (ringed_ == nullptr || !ringed_->isVisible()) {
        return {};
    }
    // Only the part the frames around the widget let through.
    QRect shown = ringed_->rect();
    // Each step moves the rectangle into the parent's coordinates and clips it to the parent; a
    // 100-pixel-wide field at x 250 in a 300-wide viewport keeps 250 to 300.
    for (QWidget* w = ringed_; w != parentWidget() && w != nullptr; w = w->parentWidget()) {
        shown = shown.translated(w->pos()).intersected(
            w->parentWidget() != nullptr ? w->parentWidget()->rect() : shown);
    }
    return shown;
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // Whatever the window adds later must not cover the ring.
            raise();
        }
    }
    return QFocusFrame::eventFilter(watched, event);
}

void FocusRing::follow(QWidget* focused) {
    QWidget* mine =
        focused != nullptr && focused->window() == window() && focused != this ? focused : nullptr;
    if (mine == ringed_) {
        return;
    }
    ringed_ = mine;
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    const QRect ring = ringRect();
    if (ring.isEmpty()) {
        return;
    }
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kRingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the outline, so an inset of half its width keeps the two pixels inside the
    // ring's rectangle.
    painter.drawRect(QRectF(ring).adjusted(kRingWidth / 2.0, kRingWidth / 2.0, -kRingWidth / 2.0,
                                           -kRingWidth / 2.0));
}

}  // namespace tarvok::gui
