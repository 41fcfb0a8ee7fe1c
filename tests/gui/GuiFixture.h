#pragma once

#include <QDir>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <string>

namespace tarvok::gui::test {

// A folder of files for one test, removed afterwards.
class Files {
public:
    Files();
    // Inside `parent` instead of the system's temporary folder.
    explicit Files(const QString& parent);
    QString dir() const { return temp_.path(); }
    // Writes a file of `size` bytes (a repeating pattern) and returns its path.
    QString write(const QString& name, qint64 size);
    QString folder(const QString& name);
    // The path as the core takes it: the system's separators, in UTF-8.
    static std::string native(const QString& path);
    // Hidden as the system knows it: a dot name already is on Linux; Windows needs the attribute.
    static QString hide(const QString& path);
    // Read-only as the system knows it: no write bits on Linux, the attribute on Windows (where
    // a folder has one too). Returns the path.
    static QString makeReadOnly(const QString& path);
    static void makeWritable(const QString& path);
    static QByteArray read(const QString& path);

private:
    QTemporaryDir temp_;
};

// The explorer opens on the process's folder: the test's own folder for as long as it runs.
class InFolder {
public:
    explicit InFolder(const QString& folder) : previous_(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~InFolder() { QDir::setCurrent(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    QString previous_;
};

// The window's settings as the program reads them: in this run's own files (the test program
// makes files the default format, so that Windows' registry, shared by every process, is not
// touched).
QSettings TestSettings();

// The test classes, run one by one by the test program.
QObject* NewDialogsTest();
QObject* NewFileListTest();
QObject* NewMainWindowTest();
QObject* NewRunTest();
QObject* NewExplorerTest();
QObject* NewAboutTest();
QObject* NewKeyboardTest();
QObject* NewDesktopTest();
QObject* NewNamesTest();
QObject* NewImagesTest();
QObject* NewStyleTest();
QObject* NewAccessibilityTest();

}  // namespace tarvok::gui::test
