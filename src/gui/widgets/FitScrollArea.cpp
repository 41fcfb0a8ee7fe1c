#include "widgets/FitScrollArea.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>

namespace tarvok::gui {

namespace {

const QSize kUnbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

}  // namespace

FitScrollArea::FitScrollArea(QWidget* body, QWidget* parent)
    : QScrollArea(parent), cap_(kUnbounded) {
    setObjectName(QStringLiteral("BodyScroll"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    // Scrolled, not squeezed: the body never gets less than its preferred size.
    body->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setWidget(body);
    // The body's own size changes (a field shown or hidden) must reach the window's layout.
    body->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { showFocused(now); });
    // The window's focus ring is drawn over the body, so it follows the scrolled controls.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] { window()->update(); });
    }
}

void FitScrollArea::setCap(const QSize& cap) {
    cap_ = cap.expandedTo(QSize(0, 0));
    updateGeometry();
}

QSize FitScrollArea::sizeHint() const {
    const QWidget* body = widget();
    if (body == nullptr) {
        return QScrollArea::sizeHint();
    }
    QSize wanted = body->sizeHint().expandedTo(body->minimumSizeHint());
    // A bar that appears takes room from the other direction, which would need a bar in turn.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (wanted.height() > cap_.height()) {
        wanted.rwidth() += bar;
    }
    if (wanted.width() > cap_.width()) {
        wanted.rheight() += bar;
    }
    return wanted.boundedTo(cap_);
}

bool FitScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // At once, not an event round later: in between, the grown body would show scroll bars.
        if (QLayout* outer = parentWidget() != nullptr ? parentWidget()->layout() : nullptr) {
            outer->activate();
        }
        // The scroll bars, too, follow the new size now.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
    }
    return QScrollArea::eventFilter(watched, event);
}

void FitScrollArea::showFocused(QWidget* focused) {
    if (focused != nullptr && widget() != nullptr && widget()->isAncestorOf(focused)) {
        ensureWidgetVisible(focused);
    }
}

}  // namespace tarvok::gui
