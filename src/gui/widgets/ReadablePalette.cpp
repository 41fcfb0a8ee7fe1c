#include "widgets/ReadablePalette.h"

#include <QApplication>
#include <cmath>

#include "widgets/ReadableHeaderStyle.h"

namespace tarvok::gui {

namespace {

struct TextOnBackground {
    QPalette::ColorRole text;
    QPalette::ColorRole background;
    const char* name;
};

// Every pair the window and its dialogs draw text with.
constexpr TextOnBackground kTextPairs[] = {
    {QPalette::WindowText, QPalette::Window, "WindowText on Window"},
    {QPalette::Text, QPalette::Base, "Text on Base"},
    {QPalette::Text, QPalette::AlternateBase, "Text on AlternateBase"},
    {QPalette::PlaceholderText, QPalette::Base, "PlaceholderText on Base"},
    {QPalette::ButtonText, QPalette::Button, "ButtonText on Button"},
    {QPalette::HighlightedText, QPalette::Highlight, "HighlightedText on Highlight"},
    {QPalette::ToolTipText, QPalette::ToolTipBase, "ToolTipText on ToolTipBase"},
};

struct EnabledGroup {
    QPalette::ColorGroup group;
    const char* name;
};

// Disabled text is left out: it is dim on purpose, and WCAG asks no contrast of it.
constexpr EnabledGroup kEnabledGroups[] = {
    {QPalette::Active, "Active"},
    {QPalette::Inactive, "Inactive"},
};

// Fine enough that a colour stops close to the least contrast that reads.
constexpr int kSteps = 64;
// WCAG 2's relative luminance: the sRGB channels made linear, weighted by the eye's response.
constexpr double kLinearLimit = 0.03928;
constexpr double kLinearSlope = 12.92;
constexpr double kGammaOffset = 0.055;
constexpr double kGamma = 2.4;
constexpr double kRedWeight = 0.2126;
constexpr double kGreenWeight = 0.7152;
constexpr double kBlueWeight = 0.0722;
constexpr double kFlare = 0.05;

double Linear(double channel) {
    return channel <= kLinearLimit
               ? channel / kLinearSlope
               : std::pow((channel + kGammaOffset) / (1 + kGammaOffset), kGamma);
}

double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return kRedWeight * Linear(rgb.redF()) + kGreenWeight * Linear(rgb.greenF()) +
           kBlueWeight * Linear(rgb.blueF());
}

QColor Mix(const QColor& from, const QColor& to, int step) {
    const auto blend = [step](double a, double b) { return a + (b - a) * step / kSteps; };
    const QColor start = from.toRgb();
    const QColor end = to.toRgb();
    return QColor::fromRgbF(float(blend(start.redF(), end.redF())),
                            float(blend(start.greenF(), end.greenF())),
                            float(blend(start.blueF(), end.blueF())), start.alphaF());
}

// The first step from `colour` towards `pole` that reads against `other`; the pole if none does.
QColor TowardsContrast(const QColor& colour, const QColor& pole, const QColor& other) {
    for (int step = 1; step < kSteps; ++step) {
        const QColor mixed = Mix(colour, pole, step);
        if (ContrastRatio(mixed, other) >= kReadableContrast) {
            return mixed;
        }
    }
    return pole;
}

void MakeReadable(QPalette& palette, QPalette::ColorGroup group, const TextOnBackground& pair) {
    QColor text = palette.color(group, pair.text);
    QColor background = palette.color(group, pair.background);
    if (ContrastRatio(text, background) >= kReadableContrast) {
        return;
    }
    // Each keeps its side: light text grows lighter and its background darker, and so on.
    const bool lightText = Luminance(text) >= Luminance(background);
    const QColor textPole = lightText ? QColor(Qt::white) : QColor(Qt::black);
    const QColor backgroundPole = lightText ? QColor(Qt::black) : QColor(Qt::white);
    text = TowardsContrast(text, textPole, background);
    if (ContrastRatio(text, background) < kReadableContrast) {
        background = TowardsContrast(background, backgroundPole, text);
        palette.setColor(group, pair.background, background);
    }
    palette.setColor(group, pair.text, text);
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = Luminance(first) + kFlare;
    const double b = Luminance(second) + kFlare;
    return a > b ? a / b : b / a;
}

QPalette ReadablePalette(QPalette palette) {
    for (const EnabledGroup& group : kEnabledGroups) {
        for (const TextOnBackground& pair : kTextPairs) {
            MakeReadable(palette, group.group, pair);
        }
    }
    return palette;
}

std::vector<TextContrast> TextContrasts(const QPalette& palette) {
    std::vector<TextContrast> contrasts;
    for (const EnabledGroup& group : kEnabledGroups) {
        for (const TextOnBackground& pair : kTextPairs) {
            contrasts.push_back(
                {QStringLiteral("%1 %2").arg(QLatin1String(group.name), QLatin1String(pair.name)),
                 ContrastRatio(palette.color(group.group, pair.text),
                               palette.color(group.group, pair.background))});
        }
    }
    return contrasts;
}

void KeepTextReadable(QApplication& app) {
    ReadableHeaderStyle::wrapApplicationStyle();
    const QPalette chosen = QApplication::palette();
    const QPalette readable = ReadablePalette(chosen);
    if (readable != chosen) {
        app.setPalette(readable);
    }
}

}  // namespace tarvok::gui
