#pragma once

#include <QPushButton>

namespace tarvok::gui {

// A push button that lights up under the mouse. It is drawn by the desktop's style in the
// desktop's palette (light or dark); only while lit does it wear its own colours. Return or Space presses it.
class HoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit HoverButton(const QString& text, QWidget* parent = nullptr);

    bool isLit() const { return lit_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void light(bool on);

    bool lit_ = false;
};

}  // namespace tarvok::gui
