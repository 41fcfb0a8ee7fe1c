#include "widgets/ShownPassphrase.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "widgets/MaskedFieldEvents.h"

namespace tarvok::gui {

ShownPassphrase::ShownPassphrase(QWidget* parent)
    : QWidget(parent), note_(new QLabel), field_(new QLineEdit) {
    setObjectName(QStringLiteral("ShownPassphrase"));
    note_->setObjectName(QStringLiteral("lblPhrase"));
    note_->setText(
        QStringLiteral("Your passphrase, shown this once. Write it down: Tarvok keeps it nowhere, "
                       "and your files cannot be decrypted without it."));
    note_->setWordWrap(true);
    field_->setObjectName(QStringLiteral("txtPhrase"));
    field_->setReadOnly(true);
    field_->setAccessibleName(QStringLiteral("Generated passphrase"));
    field_->setAccessibleDescription(
        QStringLiteral("Write it down: Tarvok keeps it nowhere, and your files cannot be "
                       "decrypted without it."));
    // Shown in clear on purpose, on the screen and to a screen reader alike: the user asked to
    // see it. Emptied masked, so that the bus hears only how long it was.
    new MaskedFieldEvents(field_);
    field_->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(note_);
    layout->addWidget(field_);
    setVisible(false);
}

void ShownPassphrase::showPhrase(const QString& phrase) {
    field_->setEchoMode(QLineEdit::Normal);
    field_->setText(phrase);
    field_->setCursorPosition(0);
    // The whole phrase in sight, never scrolled: it is there to be copied onto paper.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field_);
    const QMargins margins = field_->textMargins();
    const int room = field_->fontMetrics().horizontalAdvance(phrase + QLatin1String("  "));
    field_->setMinimumWidth(room + frame + margins.left() + margins.right());
    setVisible(true);
}

void ShownPassphrase::forget() {
    field_->setEchoMode(QLineEdit::Password);
    field_->clear();
    setVisible(false);
}

}  // namespace tarvok::gui
