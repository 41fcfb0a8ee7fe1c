// The window as the program shows it, driven through one EnCrypt run with a fixed password while
// pictures of it are saved. For the README and for checking the layout by eye, not for users.
//
//   tarvok_screenshot_tour [--dark] FOLDER [FILE...]
//   tarvok_screenshot_tour --fit FOLDER
//
// The pictures go into FOLDER; the FILEs join the file list and are encrypted next to themselves.
// With --dark the window wears a dark palette, the way a desktop with a dark colour scheme hands
// one to every Qt program. With --fit only the dialogs are shown, one after the other, and where
// each lands on the screen is written into FOLDER/geometry.txt.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

#include "FitTour.h"
#include "ScreenshotTour.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowStart.h"
#include "widgets/ProductTexts.h"
#include "widgets/ReadablePalette.h"

namespace {

// The contrast of each text colour the pictures were drawn with, for the script to judge.
void WriteContrasts(const QString& folder) {
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/contrast.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    QTextStream out(&file);
    for (const tarvok::gui::TextContrast& contrast :
         tarvok::gui::TextContrasts(QApplication::palette())) {
        out << QString::number(contrast.ratio, 'f', 2) << ' ' << contrast.pair << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    tarvok::gui::UseSystemTimeFormats();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QLatin1String(tarvok::gui::kApplicationName));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const bool fit = !args.isEmpty() && args.first() == QLatin1String("--fit");
    if (fit) {
        args.removeFirst();
    }
    if (!args.isEmpty() && args.first() == QLatin1String("--dark")) {
        args.removeFirst();
        tarvok::gui::WearDarkPalette();
    }
    if (args.isEmpty()) {
        std::fprintf(stderr,
                     "usage: tarvok_screenshot_tour [--dark] FOLDER [FILE...]\n"
                     "       tarvok_screenshot_tour --fit FOLDER\n");
        return 2;
    }
    const QString folder = args.takeFirst();
    tarvok::gui::KeepTextReadable(app);
    if (!fit) {
        WriteContrasts(folder);
    }

    tarvok::gui::Form1 form;
    if (!form.startUp("")) {
        return 1;
    }
    form.show();
    if (fit) {
        tarvok::gui::StartFitTour(form, folder);
    } else {
        tarvok::gui::StartScreenshotTour(form, folder, args);
    }
    return app.exec();
}
