#include <QApplication>
#include <string>

#include "os/CoreDumps.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SingleInstance.h"
#include "widgets/ProductTexts.h"

int main(int argc, char** argv) {
    tarvok::KeepSecretsOutOfCoreDumps();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QLatin1String(tarvok::gui::kApplicationName));

    tarvok::gui::SingleInstance instance;
    if (!instance.acquire()) {
        return 0;
    }

    // The arguments as the user gave them, joined by single blanks: one path.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }

    tarvok::gui::Form1 form;
    if (!form.startUp(commandLine)) {
        return 1;
    }
    form.show();
    return app.exec();
}
