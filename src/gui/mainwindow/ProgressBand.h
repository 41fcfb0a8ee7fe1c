#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "runs/Progress.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace tarvok::gui {

class HoverButton;

// Which way the processing view's document flies: into the safe when a run encrypts, out of it
// when a run reads encrypted files (decrypting, upgrading).
enum class Flight { IntoSafe, OutOfSafe };

// The band at the foot of the processing frame that comes into view during a run: the progress
// bar, the time estimate, the abort button and the document flying between folder and safe.
class ProgressBand : public QObject {
    Q_OBJECT
public:
    // Creates the band's controls inside the processing frame, at their designed places.
    explicit ProgressBand(QWidget* frame);

    // What a timer tick shows: the bar clamped to 0..100 (its text may say more), the estimate,
    // one step of the animation.
    void showTick(const TickView& view);
    void progressToZero();
    // "Deriving the key..." in place of the estimate while a key derivation runs (the ticks
    // meanwhile move the bar and the animation only); the last estimate again afterwards.
    void setDerivingKey(bool deriving);
    // A notice in place of the estimate while the run waits for something else than bytes (the
    // pause after a wrong password), announced as it comes; the last estimate again afterwards.
    void showNotice(const QString& notice);
    void endNotice();
    // The band shows, and is a tab stop, only while a run brings it into view.
    void setInView(bool inView);
    // Encryption flies from the folder into the safe; decryption trades the two pictures'
    // places so that the document, which always flies rightwards, leaves the safe.
    void placePictures(Flight flight, int folderHomeLeft, int safeHomeLeft);

    QProgressBar* barra() const { return barra_; }
    QLabel* lblStatus() const { return lblStatus_; }
    HoverButton* cmdStop() const { return cmdStop_; }
    QLabel* anFold() const { return anFold_; }
    QLabel* anSafe() const { return anSafe_; }
    QLabel* anFly(int index) const { return anFly_.at(static_cast<std::size_t>(index)); }

private:
    void setBarValue(int percent);
    void showStatus(const QString& text);

    QProgressBar* barra_;
    QLabel* lblStatus_;
    HoverButton* cmdStop_;
    QLabel* anFold_;
    QLabel* anSafe_;
    std::array<QLabel*, 5> anFly_{};
    bool noticeShown_ = false;
    QString estimate_;  // the last tick's, shown again once the notice goes
};

}  // namespace tarvok::gui
