#pragma once

#include <QPushButton>

namespace tarvok::gui {

// A push button that lights up under the mouse. It is drawn by the desktop's style in the
// desktop's palette (light or dark); only while lit does it wear its own colours. Return or Space
// presses it. The window's buttons have fixed, narrow places that a style with wide margins or a
// larger font would cut the caption in: there the caption takes the whole face inside the
// frame, and where even that is too narrow the button widens about its centre.
class HoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit HoverButton(const QString& text, QWidget* parent = nullptr);

    // Room between the caption and the button's edge when the style's own margins are too wide.
    static constexpr int kCaptionMargin = 1;

    bool isLit() const { return lit_; }
    // The button's designed place in its parent; it keeps it, widened only as its caption needs.
    void setPlace(const QRect& designed);
    // Where the caption is drawn, in the button's coordinates.
    QRect captionRect() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void light(bool on);
    void takePlace();
    QRect styledCaptionRect() const;
    int captionWidth() const;

    bool lit_ = false;
    QRect place_;
};

}  // namespace tarvok::gui
