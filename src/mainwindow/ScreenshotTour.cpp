#include "mainwindow/ScreenshotTour.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "dialogs/FrmPWD.h"
#include "mainwindow/ElabFrame.h"
#include "mainwindow/HoverButton.h"
#include "mainwindow/MainWindow.h"

namespace tarvok::gui {

namespace {

void Save(QWidget& widget, const QString& folder, const QString& name) {
    QCoreApplication::processEvents();
    widget.grab().save(QDir(folder).filePath(name));
}

}  // namespace

void StartScreenshotTour(Form1& form, const QString& folder) {
    QDir().mkpath(folder);
    auto ticks = std::make_shared<int>(0);
    auto* timer1 = form.findChild<QTimer*>(QStringLiteral("Timer1"));
    QObject::connect(timer1, &QTimer::timeout, &form, [&form, folder, ticks] {
        if (++*ticks == 3)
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
        form.frmElab()->cmdCrypt()->click();
    });
}

}  // namespace tarvok::gui
