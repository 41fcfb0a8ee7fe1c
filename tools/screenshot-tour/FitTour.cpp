#include "FitTour.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
void Record(QDialog& dialog, const char* ok, const char* cancel, const QString& folder,
            QTextStream& out) {
    dialog.show();
    Settle();
    const auto* okButton = dialog.findChild<QPushButton*>(QLatin1String(ok));
    const auto* cancelButton = dialog.findChild<QPushButton*>(QLatin1String(cancel));
    bool whole = true;
    for (const QPushButton* button : {okButton, cancelButton}) {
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
    FrmPWD upgrade(options, RunKind::Upgrade, &form);
    upgrade.setObjectName(QStringLiteral("frmPWD-upgrade"));
    Record(upgrade, "OKButton", "CancelButton", folder, out);
    std::string destination;
    FrmPath chooser(destination, &form);
    Record(chooser, "OKButton", "CancelButton", folder, out);
    FrmAbout1 about(&form);
    Record(about, "cmdOk", "cmdSysInfo", folder, out);
    file.close();
    QApplication::exit(file.error() == QFileDevice::NoError ? 0 : 1);
}

}  // namespace

void StartFitTour(Form1& form, const QString& folder) {
    QDir().mkpath(folder);
    QTimer::singleShot(kSettleMs, &form, [&form, folder] { RecordAll(form, folder); });
}

}  // namespace tarvok::gui
