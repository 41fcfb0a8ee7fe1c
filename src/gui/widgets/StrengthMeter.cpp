#include "widgets/StrengthMeter.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace tarvok::gui {

namespace {

constexpr int kSteps = 4;  // Weak, Fair, Good, Strong
// The bar's colour for each level, red to green; the words say the same for those who cannot
// tell the colours apart.
constexpr std::array<QRgb, kSteps> kLevelColours = {0xc62828, 0xef6c00, 0x9e9d24, 0x2e7d32};
// Room for the longest judgement wrapped, so that the dialog keeps its height while typing.
constexpr int kReservedLines = 3;
constexpr int kThinnest = 6;

const QString kMeterName = QStringLiteral("Password strength");

// A thin bar, which no one takes for a second text field, as an empty one of a text field's
// height was; it asks for no more than that thickness.
class ThinBar : public QProgressBar {
public:
    ThinBar() { setFixedHeight(std::max(kThinnest, fontMetrics().height() / 2)); }
    QSize minimumSizeHint() const override {
        return {QProgressBar::minimumSizeHint().width(), height()};
    }
    QSize sizeHint() const override { return {QProgressBar::sizeHint().width(), height()}; }
};
const QString kNothingTyped = QStringLiteral("Type a password to see how strong it is.");

}  // namespace

StrengthMeter::StrengthMeter(QWidget* parent)
    : QWidget(parent), bar_(new ThinBar), words_(new QLabel) {
    setObjectName(QStringLiteral("strengthMeter"));
    bar_->setObjectName(QStringLiteral("barStrength"));
    bar_->setRange(0, kSteps);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(kMeterName);
    words_->setObjectName(QStringLiteral("lblStrength"));
    words_->setWordWrap(true);
    words_->setAccessibleName(kMeterName);
    words_->setMinimumHeight(words_->fontMetrics().lineSpacing() * kReservedLines);
    words_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    layout->addWidget(words_);
    setJudgement(std::nullopt);
}

void StrengthMeter::setJudgement(const std::optional<PasswordStrength>& judged) {
    const QString words = judged ? QString::fromStdString(judged->text) : kNothingTyped;
    const int step = judged ? static_cast<int>(judged->level) + 1 : 0;
    bar_->setValue(step);
    if (step > 0) {
        QPalette palette = bar_->palette();
        palette.setColor(QPalette::Highlight, QColor(kLevelColours.at(step - 1)));
        bar_->setPalette(palette);
    }
    words_->setText(words);
    bar_->setAccessibleDescription(words);
    words_->setAccessibleDescription(words);
    setAccessibleDescription(words);
}

QString StrengthMeter::words() const {
    return words_->text();
}

int StrengthMeter::steps() const {
    return bar_->value();
}

}  // namespace tarvok::gui
