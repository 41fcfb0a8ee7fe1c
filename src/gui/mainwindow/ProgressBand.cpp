#include "mainwindow/ProgressBand.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <initializer_list>

#include "widgets/GivenNameOnly.h"
#include "widgets/HoverButton.h"
#include "widgets/Images.h"
#include "widgets/PictureBox.h"
#include "widgets/ProductTexts.h"
#include "widgets/Twips.h"

namespace tarvok::gui {

namespace {

// The folder and the safe, and the smaller document that flies between them.
constexpr QSize kHomePictureSize(32, 32);
constexpr QSize kFlyPictureSize(24, 24);

// The estimate is longer than its designed box in wide desktop fonts: it shrinks to fit rather
// than lose its end.
void SetFittedText(QLabel* label, const QString& text) {
    QFont font = label->parentWidget()->font();
    while (font.pointSizeF() > 6.0 &&
           QFontMetrics(font).horizontalAdvance(text) > label->contentsRect().width()) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    label->setFont(font);
    label->setText(text);
}

}  // namespace

ProgressBand::ProgressBand(QWidget* frame) : QObject(frame) {
    barra_ = new QProgressBar(frame);
    barra_->setObjectName(QStringLiteral("barra"));
    barra_->setGeometry(TwipsRect(360, 2880, 5325, 300));
    barra_->setToolTip(QStringLiteral("Elaboration Progess"));
    barra_->setRange(0, 100);
    barra_->setValue(0);
    barra_->setFormat(QString::fromStdString(BarCaption(0)));
    barra_->setAccessibleName(QStringLiteral("Progress"));
    barra_->setAccessibleDescription(QStringLiteral("How much of the run is done, in percent."));

    lblStatus_ = new QLabel(frame);
    // Named by its text from the first estimate on, not by the placeholder (set before any text:
    // a screen reader may ask as soon as there is one).
    GivenNameOnly(lblStatus_);
    lblStatus_->setText(QStringLiteral("."));
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setGeometry(TwipsRect(5805, 2880, 3255, 300));
    lblStatus_->setAccessibleDescription(QStringLiteral("The time estimate of the run."));

    cmdStop_ = new HoverButton(QString(), frame);
    cmdStop_->setObjectName(QStringLiteral("cmdStop"));
    cmdStop_->setGeometry(TwipsRect(8280, 3240, 735, 615));
    cmdStop_->setIcon(ImageIcon(QStringLiteral("Stop")));
    cmdStop_->setIconSize(QSize(32, 32));
    cmdStop_->setToolTip(QStringLiteral("Abort the Procedure!"));
    cmdStop_->setAccessibleName(QStringLiteral("Abort the Procedure"));
    cmdStop_->setAccessibleDescription(
        QStringLiteral("Stops the run after the current step; Escape does the same."));
    anFold_ = PictureBox(frame, "anFold", QStringLiteral("folder"), TwipsRect(3000, 3330, 510, 510),
                         kHomePictureSize);
    anSafe_ = PictureBox(frame, "anSafe", QStringLiteral("safe"), TwipsRect(5370, 3330, 555, 510),
                         kHomePictureSize);
    static constexpr std::array<std::array<int, 2>, 5> kFlyPlaces = {
        {{3360, 3285}, {3840, 3240}, {4320, 3240}, {4680, 3240}, {5040, 3360}}};
    for (std::size_t i = 0; i < anFly_.size(); ++i) {
        anFly_[i] =
            PictureBox(frame, "anFly", QStringLiteral("doc"),
                       TwipsRect(kFlyPlaces[i][0], kFlyPlaces[i][1], 555, 510), kFlyPictureSize);
        anFly_[i]->setProperty("Index", static_cast<int>(i));
        anFly_[i]->hide();
    }
    setInView(false);
}

void ProgressBand::showTick(const TickView& view) {
    setBarValue(static_cast<int>(std::clamp<std::int64_t>(view.percent, 0, 100)));
    barra_->setFormat(QString::fromStdString(BarCaption(view.percent)));
    estimate_ = QString::fromStdString(view.status);
    if (!noticeShown_) {
        showStatus(estimate_);
    }
    if (view.fly.show >= 0) {
        anFly(view.fly.show)->show();
    }
    if (view.fly.hide >= 0) {
        anFly(view.fly.hide)->hide();
    }
}

void ProgressBand::progressToZero() {
    setBarValue(0);
    barra_->setFormat(QString::fromStdString(BarCaption(0)));
}

void ProgressBand::setDerivingKey(bool deriving) {
    if (deriving) {
        showNotice(QLatin1String(kDerivingKey));
    } else {
        endNotice();
    }
}

void ProgressBand::showNotice(const QString& notice) {
    if (!noticeShown_) {
        estimate_ = lblStatus_->text();
    }
    noticeShown_ = true;
    showStatus(notice);
}

void ProgressBand::endNotice() {
    noticeShown_ = false;
    showStatus(estimate_);
}

void ProgressBand::showStatus(const QString& text) {
    SetFittedText(lblStatus_, text);
    // The text is the label's name, so that a screen reader hears each new one.
    lblStatus_->setAccessibleName(lblStatus_->text());
}

void ProgressBand::setInView(bool inView) {
    // Below the window's edge outside a run: hidden, so that no tab stop lies where its focus
    // could not be seen and a screen reader does not take the band for showing.
    cmdStop_->setFocusPolicy(inView ? Qt::StrongFocus : Qt::NoFocus);
    for (QWidget* part :
         std::initializer_list<QWidget*>{barra_, lblStatus_, cmdStop_, anFold_, anSafe_}) {
        part->setVisible(inView);
    }
}

void ProgressBand::setBarValue(int percent) {
    if (barra_->value() == percent) {
        return;
    }
    // The bar announces the new value itself, once.
    barra_->setValue(percent);
}

void ProgressBand::placePictures(Flight flight, int folderHomeLeft, int safeHomeLeft) {
    const bool outOfSafe = flight == Flight::OutOfSafe;
    anFold_->move(outOfSafe ? safeHomeLeft : folderHomeLeft, anFold_->y());
    anSafe_->move(outOfSafe ? folderHomeLeft : safeHomeLeft, anSafe_->y());
}

}  // namespace tarvok::gui
