/*
 * Drives the main window through a scripted run and saves a picture of each stage into a folder,
 * then quits the application. After 1.5 s it saves the idle window and clicks the encrypt button.
 * A script handed to FrmPWD fills in the password dialog, saves it and presses OK. The window is
 * saved again while the last file is being encrypted, and once more when runFinished is raised.
 * Extra files come from an environment variable as a colon-separated list.
 */
#include "mainwindow/ScreenshotTour.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "dialogs/FrmPWD.h"
#include "mainwindow/ElabFrame.h"
#include "mainwindow/HoverButton.h"
#include "mainwindow/MainWindow.h"

namespace tarvok::gui {

namespace {

void Save(QWidget& widget, const QString& folder, const QString& name) {
    // Pending paints and layouts are handled first, so the grab shows the widget's current state.
    QCoreApplication::processEvents();
    widget.grab().save(QDir(folder).filePath(name));
}

}  // namespace

void StartScreenshotTour(Form1& form, const QString& folder) {
    QDir().mkpath(folder);
    // The command line carries one path only; the tour brings a few more.
    const QString extra = qEnvironmentVariable("TARVOK_SCREENSHOT_FILES");
    // SkipEmptyParts means "a::b" or a trailing colon adds no empty path.
    for (const QString& path : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        AggiungiLstVw(form.files(), QFile::encodeName(path).toStdString());
    }
    // When the last file begins, the run is held for a few timer ticks, so that the picture
    // shows the bar, the estimate and the animation at work.
    auto* log = form.findChild<QListWidget*>(QStringLiteral("lstLog"));
    // The last file is fixed when the tour starts. With an empty list it is empty, so only an
    // entry reading exactly "Encrypting " would match.
    const QString lastFile = form.files().count() == 0
                                 ? QString()
                                 : QFile::decodeName(form.files().items().back().c_str());
    QObject::connect(log->model(), &QAbstractItemModel::rowsInserted, &form,
                     [&form, folder, log, lastFile] {
                         const QString entry = log->item(log->count() - 1)->text();
                         if (entry != QStringLiteral("Encrypting ") + lastFile)
                             return;
                         // A nested event loop spins for 2.4 s inside this slot, so timers and
                         // paints keep running while the run waits here.
                         QEventLoop hold;
                         QTimer::singleShot(2400, &hold, &QEventLoop::quit);
                         hold.exec();
                         Save(form, folder, QStringLiteral("3-processing.png"));
                     });
    QObject::connect(&form, &Form1::runFinished, &form, [&form, folder] {
        Save(form, folder, QStringLiteral("4-after-run.png"));
        // Quitting 200 ms later lets pending events finish after the last save.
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
