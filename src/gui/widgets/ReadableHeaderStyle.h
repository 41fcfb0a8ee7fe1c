#pragma once

#include <QCommonStyle>
#include <QProxyStyle>

class QApplication;

namespace tarvok::gui {

// The application's style, with the captions of column headers drawn in the palette's text
// colours. Some styles pick a header colour of their own whatever the palette says, and draw an
// inactive window's captions as disabled (Adwaita-Dark: 4.15:1 in the active window, 2.33:1
// behind a dialog); the palette's colours are kept readable (ReadablePalette).
class ReadableHeaderStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes over `base`.
    explicit ReadableHeaderStyle(QStyle* base);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Wraps the application's style once; a later call keeps it.
    static void wrapApplicationStyle();

private:
    // Draws a caption with the palette's colours, as a style of no look of its own does.
    QCommonStyle plain_;
};

}  // namespace tarvok::gui
