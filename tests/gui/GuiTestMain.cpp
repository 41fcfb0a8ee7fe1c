// Runs the window's tests in one process on the offscreen platform. With a class name as the
// first argument only that class runs; further arguments go to Qt Test.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "GuiFixture.h"
#include "dialogs/ScriptedDialogs.h"
#include "widgets/Images.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    tarvok::gui::InitImages();
    // No dialog may ever wait for a person here.
    tarvok::gui::SetDialogsScripted(true);
    // The window's settings go to files in a folder of this run, never to the user's own (on
    // Windows the native store is the registry, which every test process shares).
    const QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    QStringList args = QApplication::arguments();
    QString only;
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        only = args.takeAt(1);
    }

    using namespace tarvok::gui::test;
    const std::pair<const char*, QObject* (*)()> classes[] = {
        {"DialogsTest", NewDialogsTest},       {"FileListTest", NewFileListTest},
        {"MainWindowTest", NewMainWindowTest}, {"RunTest", NewRunTest},
        {"ExplorerTest", NewExplorerTest},     {"AboutTest", NewAboutTest},
        {"KeyboardTest", NewKeyboardTest},     {"DesktopTest", NewDesktopTest},
        {"NamesTest", NewNamesTest},           {"ImagesTest", NewImagesTest},
        {"StyleTest", NewStyleTest},           {"AccessibilityTest", NewAccessibilityTest},
    };
    int failures = 0;
    bool ran = false;
    for (const auto& [name, make] : classes) {
        if (!only.isEmpty() && only != QLatin1String(name)) {
            continue;
        }
        ran = true;
        std::unique_ptr<QObject> tests(make());
        failures += QTest::qExec(tests.get(), args);
    }
    if (!ran) {
        qCritical("no test class named %s", qPrintable(only));
    }
    return ran ? failures : 2;
}
