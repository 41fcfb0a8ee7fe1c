#include "FitTour.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <string>

#include "dialogs/AboutBox.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/PasswordDialog.h"
#include "mainwindow/MainWindow.h"

namespace tarvok::gui {

namespace {

// Long enough for the window manager, if any, to frame a new window.
constexpr int kSettleMs = 300;

QString Rect(const QRect& rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

QRect OnScreen(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

void Settle() {
    QEventLoop wait;
    QTimer::singleShot(kSettleMs, &wait, &QEventLoop::quit);
    wait.exec();
}

// Shows the dialog, records it and closes it again.
void Record(QDialog& dialog, const QAbstractButton* okButton, const QAbstractButton* cancelButton,
            const QString& folder, QTextStream& out) {
    dialog.show();
    Settle();
    bool whole = true;
    for (const QAbstractButton* button : {okButton, cancelButton}) {
        whole = whole && button->isVisible() && button->visibleRegion() == QRegion(button->rect());
    }
    const QRect available = dialog.screen()->availableGeometry();
    out << dialog.objectName() << ' ' << Rect(dialog.frameGeometry()) << ' ' << Rect(available)
        << ' ' << Rect(OnScreen(*okButton)) << ' ' << Rect(OnScreen(*cancelButton)) << ' '
        << (whole ? 1 : 0) << '\n';
    dialog.grab().save(
        QDir(folder).filePath(QStringLiteral("fit-%1.png").arg(dialog.objectName())));
    dialog.reject();
}

void Record(QDialog& dialog, const char* ok, const char* cancel, const QString& folder,
            QTextStream& out) {
    Record(dialog, dialog.findChild<QPushButton*>(QLatin1String(ok)),
           dialog.findChild<QPushButton*>(QLatin1String(cancel)), folder, out);
}

// A message box as the window shows it, with one of the longest texts it shows.
void RecordMessage(QWidget& parent, const QString& name, const QString& text,
                   QMessageBox::StandardButtons buttons, const QString& folder, QTextStream& out) {
    QMessageBox box(QMessageBox::Question, QString(), text, buttons, &parent);
    box.setObjectName(name);
    const QList<QAbstractButton*> shown = box.buttons();
    Record(box, shown.first(), shown.last(), folder, out);
}

void RecordAll(Form1& form, const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("geometry.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QApplication::exit(1);
        return;
    }
    QTextStream out(&file);
    Options options;
    FrmPWD encrypt(options, RunKind::Encrypt, &form);
    Record(encrypt, "OKButton", "CancelButton", folder, out);
    // Taller and maybe wider with a generated phrase shown.
    FrmPWD generated(options, RunKind::Encrypt, &form);
    generated.setObjectName(QStringLiteral("frmPWD-generated"));
    generated.findChild<QPushButton*>(QStringLiteral("cmdGenerate"))->click();
    Record(generated, "OKButton", "CancelButton", folder, out);
    // Taller again with keyfiles chosen.
    Options withKeyfiles;
    withKeyfiles.keyfiles = {"/media/usb/tarvok.key", "/home/user/Pictures/Holiday 2024.jpg"};
    FrmPWD keyfiles(withKeyfiles, RunKind::Upgrade, &form);
    keyfiles.setObjectName(QStringLiteral("frmPWD-keyfiles"));
    Record(keyfiles, "OKButton", "CancelButton", folder, out);
    FrmPWD upgrade(options, RunKind::Upgrade, &form);
    upgrade.setObjectName(QStringLiteral("frmPWD-upgrade"));
    Record(upgrade, "OKButton", "CancelButton", folder, out);
    std::string destination;
    FrmPath chooser(destination, &form);
    Record(chooser, "OKButton", "CancelButton", folder, out);
    FrmAbout1 about(&form);
    Record(about, "cmdOk", "cmdSysInfo", folder, out);
    RecordMessage(form, QStringLiteral("question"),
                  QStringLiteral("Log Saved. Do you want to Open the Log File?"),
                  QMessageBox::Yes | QMessageBox::No, folder, out);
    RecordMessage(
        form, QStringLiteral("savedElsewhere"),
        QStringLiteral("The Log File could not be opened. It was saved as:\n") +
            QStringLiteral("/home/somebody/Documents/Quarterly Reports/2026/Archive").repeated(3) +
            QStringLiteral("/Tarvok.log"),
        QMessageBox::Ok, folder, out);
    file.close();
    QApplication::exit(file.error() == QFileDevice::NoError ? 0 : 1);
}

}  // namespace

void StartFitTour(Form1& form, const QString& folder) {
    QDir().mkpath(folder);
    QTimer::singleShot(kSettleMs, &form, [&form, folder] { RecordAll(form, folder); });
}

}  // namespace tarvok::gui
