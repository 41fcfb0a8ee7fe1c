#include <QApplication>
#include <QByteArrayList>
#include <string>
#include <vector>

#include "os/CoreDumps.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SingleInstance.h"
#include "widgets/ProductTexts.h"

int main(int argc, char** argv) {
    tarvok::KeepSecretsOutOfCoreDumps();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QLatin1String(tarvok::gui::kApplicationName));

    // The arguments as the file system spells them, after Qt took its own options.
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QByteArray(argv[i]);
    }

    tarvok::gui::SingleInstance instance;
    if (!instance.acquire()) {
        // The open window takes the paths; this start ends at once either way.
        instance.handOver(tarvok::gui::SingleInstance::absolutePaths(arguments));
        return 0;
    }

    tarvok::gui::Form1 form;
    QObject::connect(&instance, &tarvok::gui::SingleInstance::pathsHandedOver, &form,
                     &tarvok::gui::Form1::takeHandedOverPaths);
    std::vector<std::string> paths;
    for (const QByteArray& argument : arguments) {
        paths.push_back(argument.toStdString());
    }
    if (!form.startUp(paths)) {
        return 1;
    }
    form.show();
    return app.exec();
}
