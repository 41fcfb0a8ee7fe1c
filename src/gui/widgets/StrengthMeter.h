#pragma once

#include <QWidget>
#include <optional>

#include "common/PasswordStrength.h"

class QLabel;
class QProgressBar;

namespace tarvok::gui {

// How strong the password typed is: a bar of four steps (Weak to Strong) and the judgement's
// words under it. It never holds the password, only the judgement.
class StrengthMeter : public QWidget {
    Q_OBJECT
public:
    explicit StrengthMeter(QWidget* parent = nullptr);

    // The judgement of the text typed; nullopt for no text, which empties the bar.
    void setJudgement(const std::optional<PasswordStrength>& judged);

    QString words() const;
    int steps() const;

private:
    QProgressBar* bar_;
    QLabel* words_;
};

}  // namespace tarvok::gui
