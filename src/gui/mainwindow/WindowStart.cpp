/*
 * The steps main takes around the window: arguments read as the core's paths, a hand-over to a
 * window already open, the time locale, the working folder, and a window started and wired to take
 * later hand-overs.
 */
#include "mainwindow/WindowStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <clocale>
#include <string>
#include <vector>

#include "mainwindow/MainWindow.h"
#include "mainwindow/SingleInstance.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

QByteArrayList CoreArguments(const QStringList& arguments) {
    QByteArrayList paths;
    for (const QString& argument : arguments) {
        paths << QByteArray::fromStdString(CorePath(argument));
    }
    return paths;
}

bool HandedToOpenWindow(SingleInstance& instance, const QByteArrayList& arguments) {
    // Order matters: handOver is only tried when acquire finds the lock held; when acquire returns
    // true the && stops and this start opens its own window.
    return !instance.acquire() && instance.handOver(SingleInstance::absolutePaths(arguments));
}

void UseSystemTimeFormats() {
    // The empty name takes the environment's setting for the time category only.
    std::setlocale(LC_TIME, "");
}

void StartInUsersFolder(const QByteArrayList& arguments) {
    const QString programs = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    // A start with arguments keeps its folder: StartWindow later makes relative ones absolute
    // against it.
    if (!arguments.isEmpty() || QDir::current().canonicalPath() != programs) {
        return;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir::setCurrent(documents)) {
        QDir::setCurrent(QDir::homePath());
    }
}

bool StartWindow(Form1& form, SingleInstance& instance, const QByteArrayList& arguments) {
    QObject::connect(&instance, &SingleInstance::pathsHandedOver, &form,
                     &Form1::takeHandedOverPaths);
    std::vector<std::string> paths;
    // As a hand-over lists them: the list shows where each file is, whatever folder this start
    // was in.
    for (const QByteArray& argument : SingleInstance::absolutePaths(arguments)) {
        paths.push_back(argument.toStdString());
    }
    if (!form.startUp(paths)) {
        return false;
    }
    // The start-up empties the log: the line comes after it.
    if (!instance.notice().empty()) {
        form.appendLog(instance.notice());
    }
    return true;
}

}  // namespace tarvok::gui
