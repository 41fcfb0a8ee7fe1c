#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tarvok::gui {

// A generated passphrase shown in clear, for the user to write down: a note and a read-only
// line, which a screen reader reads as it reads any field. Hidden until a phrase is shown, and
// forgotten again as soon as the user goes back to a password of their own.
class ShownPassphrase : public QWidget {
    Q_OBJECT
public:
    explicit ShownPassphrase(QWidget* parent = nullptr);

    void showPhrase(const QString& phrase);
    // Empties the line and hides it; nothing is left of the phrase.
    void forget();
    QLineEdit* field() const { return field_; }

private:
    QLabel* note_;
    QLineEdit* field_;
};

}  // namespace tarvok::gui
