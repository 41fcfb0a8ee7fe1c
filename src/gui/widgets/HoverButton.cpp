#include "widgets/HoverButton.h"

#include <QPalette>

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
