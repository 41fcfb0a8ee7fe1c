#include "widgets/HoverButton.h"

#include <QEvent>
#include <QPalette>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tarvok::gui {

namespace {

// The light under the mouse, with a text colour that reads on it in any palette.
constexpr QColor kLitFace(0xff, 0xd8, 0x66);
constexpr QColor kLitText(0x1b, 0x2a, 0x3d);

}  // namespace

HoverButton::HoverButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
    // Return presses the focused button, as in a dialog, also where the button is not in one.
    setAutoDefault(true);
}

void HoverButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    light(true);
}

void HoverButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    light(false);
}

void HoverButton::setPlace(const QRect& designed) {
    place_ = designed;
    takePlace();
}

void HoverButton::takePlace() {
    if (place_.isNull()) {
        return;
    }
    QRect place = place_;
    const int shortBy = captionWidth() + 2 * kCaptionMargin - place.width();
    if (shortBy > 0) {
        place.adjust(-(shortBy / 2), 0, shortBy - shortBy / 2, 0);
    }
    setGeometry(place);
}

QRect HoverButton::styledCaptionRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

int HoverButton::captionWidth() const {
    return fontMetrics().size(Qt::TextShowMnemonic, text()).width();
}

QRect HoverButton::captionRect() const {
    const QRect styled = styledCaptionRect();
    if (captionWidth() <= styled.width()) {
        return styled;
    }
    return QRect(kCaptionMargin, styled.top(), width() - 2 * kCaptionMargin, styled.height());
}

void HoverButton::paintEvent(QPaintEvent* event) {
    const QRect caption = captionRect();
    if (caption == styledCaptionRect()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    option.rect = caption;
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

void HoverButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        takePlace();
    }
}

void HoverButton::light(bool on) {
    lit_ = on;
    if (!on) {
        // An empty palette sets no colour: every one comes from the window again.
        setPalette(QPalette());
        return;
    }
    // Enabled states only: a button disabled under the mouse looks disabled.
    QPalette lit;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        lit.setColor(group, QPalette::Button, kLitFace);
        lit.setColor(group, QPalette::ButtonText, kLitText);
    }
    setPalette(lit);
}

}  // namespace tarvok::gui
