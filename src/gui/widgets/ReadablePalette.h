#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <vector>

class QApplication;

namespace tarvok::gui {

// The least contrast text may have against its background: WCAG 2's level AA for normal text.
inline constexpr double kReadableContrast = 4.5;

// WCAG 2's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& first, const QColor& second);

// The palette with every text colour of the enabled groups (active, and inactive: a window in
// the background) at kReadableContrast at least against the background it is drawn on. A text
// colour too faint moves away from its background, towards white or black; where even that is
// not enough (white on a light highlight), the background darkens or lightens too. Colours that
// already read stay as they are, and disabled text is left dim on purpose.
QPalette ReadablePalette(QPalette palette);

struct TextContrast {
    QString pair;  // e.g. "Inactive Text on Base"
    double ratio;
};

// The contrast of every text colour of the enabled groups against its background.
std::vector<TextContrast> TextContrasts(const QPalette& palette);

// Gives the application the readable form of the palette its style or desktop chose, and a
// style that draws column headers' captions in it (ReadableHeaderStyle).
void KeepTextReadable(QApplication& app);

}  // namespace tarvok::gui
