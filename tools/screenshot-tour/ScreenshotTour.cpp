#include "ScreenshotTour.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "dialogs/AboutBox.h"
#include "dialogs/PasswordDialog.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"
#include "widgets/HoverButton.h"

namespace tarvok::gui {

namespace {

void Save(QWidget& widget, const QString& folder, const QString& name) {
    QCoreApplication::processEvents();
    widget.grab().save(QDir(folder).filePath(name));
}

// Each view mode of the explorer list, then the about box as the toolbar opens it.
void SaveExplorerAndAbout(Form1& form, const QString& folder) {
    ExplorerList& list = *form.frmExp()->expList();
    const std::int16_t before = list.ViewMode();
    const char* names[] = {"tiles", "list", "small-icons", "details", "large-icons"};
    for (std::int16_t mode = 0; mode <= 4; ++mode) {
        list.setViewMode(mode);
        Save(*form.frmExp(), folder, QStringLiteral("5-view-%1-%2.png").arg(mode).arg(names[mode]));
    }
    list.setViewMode(before);
    FrmAbout1::setNextScript(
        [folder](FrmAbout1& box) { Save(box, folder, QStringLiteral("6-about.png")); });
    form.frmExp()->toolExp()->button(6)->trigger();
}

}  // namespace

void StartScreenshotTour(Form1& form, const QString& folder, const QStringList& files) {
    QDir().mkpath(folder);
    for (const QString& path : files) {
        AggiungiLstVw(form.files(), QFile::encodeName(path).toStdString());
    }
    // Once the bar has moved, the run is held for a few timer ticks (the tick runs inside the
    // core's event pump), so that the picture shows bar, estimate and animation at work.
    auto* timer1 = form.findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* barra = form.findChild<QProgressBar*>(QStringLiteral("barra"));
    auto taken = std::make_shared<bool>(false);
    QObject::connect(timer1, &QTimer::timeout, &form, [&form, folder, barra, taken] {
        if (*taken || barra->value() == 0) {
            return;
        }
        *taken = true;
        QEventLoop hold;
        QTimer::singleShot(2300, &hold, &QEventLoop::quit);
        hold.exec();
        Save(form, folder, QStringLiteral("3-processing.png"));
    });
    QObject::connect(&form, &Form1::runFinished, &form, [&form, folder] {
        Save(form, folder, QStringLiteral("4-after-run.png"));
        QTimer::singleShot(200, qApp, &QCoreApplication::quit);
    });

    FrmPWD::setNextScript([folder](FrmPWD& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("txtPwd"))->setText(QStringLiteral("secret1"));
        Save(dialog, folder, QStringLiteral("2-password.png"));
        dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    QTimer::singleShot(1500, &form, [&form, folder] {
        Save(form, folder, QStringLiteral("1-normal.png"));
        SaveExplorerAndAbout(form, folder);
        form.frmElab()->cmdCrypt()->click();
    });
}

}  // namespace tarvok::gui
