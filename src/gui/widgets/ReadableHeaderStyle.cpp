#include "widgets/ReadableHeaderStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <algorithm>

#include "widgets/ReadablePalette.h"

namespace tarvok::gui {

namespace {

// A style may lay its header on the button, the base or the window colour: the caption takes the
// text colour that reads best on whichever of them it is.
QColor CaptionColour(const QPalette& palette) {
    const QPalette::ColorRole texts[] = {QPalette::ButtonText, QPalette::Text,
                                         QPalette::WindowText};
    const QPalette::ColorRole backgrounds[] = {QPalette::Button, QPalette::Base, QPalette::Window};
    QColor best = palette.color(QPalette::ButtonText);
    double bestWorst = 0;
    for (const QPalette::ColorRole text : texts) {
        double worst = kReadableContrast * 10;
        for (const QPalette::ColorRole background : backgrounds) {
            worst = std::min(worst, ContrastRatio(palette.color(text), palette.color(background)));
        }
        if (worst > bestWorst) {
            bestWorst = worst;
            best = palette.color(text);
        }
    }
    return best;
}

}  // namespace

ReadableHeaderStyle::ReadableHeaderStyle(QStyle* base) : QProxyStyle(base) {}

void ReadableHeaderStyle::drawControl(ControlElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element != CE_HeaderLabel || header == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionHeader readable = *header;
    readable.palette.setColor(QPalette::ButtonText, CaptionColour(header->palette));
    plain_.drawControl(element, &readable, painter, widget);
}

void ReadableHeaderStyle::wrapApplicationStyle() {
    if (qobject_cast<ReadableHeaderStyle*>(QApplication::style()) != nullptr) {
        return;
    }
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    if (base == nullptr) {
        return;
    }
    QApplication::setStyle(new ReadableHeaderStyle(base));
}

}  // namespace tarvok::gui
