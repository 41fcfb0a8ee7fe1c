#include "mainwindow/ProcessingFrame.h"

#include <QLabel>

#include "mainwindow/FileListView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/ProgressBand.h"
#include "widgets/HoverButton.h"
#include "widgets/PictureBox.h"
#include "widgets/Twips.h"

namespace tarvok::gui {

ProcessingFrame::ProcessingFrame(FileList& files, QWidget* parent)
    : QGroupBox(QStringLiteral("Processing Files"), parent) {
    setObjectName(QStringLiteral("frmElab"));
    // The buttons, their pictures and the list start below the frame's caption (16 pixels), the
    // list keeping its lower edge, so that the caption stays readable.

    cmdCrypt_ = new HoverButton(QStringLiteral("&EnCrypt"), this);
    cmdCrypt_->setObjectName(QStringLiteral("cmdCrypt"));
    cmdCrypt_->setAccessibleName(QStringLiteral("EnCrypt"));
    cmdCrypt_->setAccessibleDescription(
        QStringLiteral("Encrypts every file in the list; asks for the password first."));
    cmdCrypt_->setPlace(TwipsRect(600, 240, 735, 495));
    PictureBox(this, "Picture1", QStringLiteral("lock"), TwipsRect(0, 240, 495, 495),
               QSize(28, 28));

    cmdDeCry_ = new HoverButton(QStringLiteral("&DeCrypt"), this);
    cmdDeCry_->setObjectName(QStringLiteral("cmdDeCry"));
    cmdDeCry_->setAccessibleName(QStringLiteral("DeCrypt"));
    cmdDeCry_->setAccessibleDescription(
        QStringLiteral("Decrypts every encrypted file in the list; asks for the password first."));
    cmdDeCry_->setPlace(TwipsRect(600, 825, 735, 495));
    PictureBox(this, "Picture2", QStringLiteral("lockopen"), TwipsRect(0, 825, 495, 615),
               QSize(28, 28));

    lstVwFile_ = new FileListView(files, this);
    lstVwFile_->setGeometry(TwipsRect(1440, 240, 7650, 1125));

    lstLog_ = new LogView(this);
    lstLog_->setAccessibleName(QStringLiteral("Activity log"));
    lstLog_->setAccessibleDescription(
        QStringLiteral("What each run did, one entry a line; Ctrl+S saves it."));
    lstLog_->setGeometry(TwipsRect(360, 1440, 8730, 1200));
    PictureBox(this, "Image2", QStringLiteral("logstrip"), TwipsRect(0, 1560, 300, 900),
               QSize(20, 60));

    band_ = new ProgressBand(this);
}

void ProcessingFrame::setRunning(bool running) {
    cmdCrypt_->setEnabled(!running);
    cmdDeCry_->setEnabled(!running);
    lstVwFile_->setEnabled(!running);
    band_->setInView(running);
}

}  // namespace tarvok::gui
