#include "widgets/HoverButton.h"

namespace tarvok::gui {

HoverButton::HoverButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #8a96a6; border-radius: 3px; padding: 0px;"
        " background: #eef1f5; color: #1b2a3d; }"
        "QPushButton:hover { background: #ffd866; border-color: #b58900; }"
        "QPushButton:pressed { background: #f0b400; }"
        "QPushButton:disabled { background: #e4e4e4; color: #9a9a9a; border-color: #c4c4c4; }"));
    setCursor(Qt::PointingHandCursor);
    // Return presses the focused button, as in a dialog, also where the button is not in one.
    setAutoDefault(true);
}

}  // namespace tarvok::gui
