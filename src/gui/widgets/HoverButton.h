#pragma once

#include <QPushButton>

namespace tarvok::gui {

// A flat push button that lights up under the mouse; Return or Space presses it.
class HoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit HoverButton(const QString& text, QWidget* parent = nullptr);
};

}  // namespace tarvok::gui
