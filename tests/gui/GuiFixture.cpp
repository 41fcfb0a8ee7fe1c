/*
 * Sets up scratch files for the window's tests. A Files object owns a temporary folder that goes
 * away with it. It writes files of a chosen size into that folder, makes sub-folders, and hides a
 * file or makes it read-only, using attributes on Windows and permission bits elsewhere. Paths
 * come back as Qt spells them, and native() converts one for the core. TestSettings opens the
 * settings under organization and application "Tarvok".
 */
#include "GuiFixture.h"

#include <QDir>
#include <QFile>
#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvok::gui::test {

Files::Files() {
    temp_.setAutoRemove(true);
}

// QTemporaryDir replaces the XXXXXX with random characters; if the folder cannot be made, the run
// stops with qFatal.
Files::Files(const QString& parent)
    : temp_(QDir(parent).filePath(QStringLiteral("tarvok-XXXXXX"))) {
    if (!temp_.isValid())
        qFatal("cannot make a folder in %s", qPrintable(parent));
    temp_.setAutoRemove(true);
}

QString Files::write(const QString& name, qint64 size) {
    const QString path = QDir(temp_.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The 4096-byte block is filled once, and the loop writes whole blocks plus a short tail: 5000
    // bytes is 4096 then 904, and size 0 leaves an empty file.
    QByteArray block(4096, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 7 + 3) % 251);
    for (qint64 left = size; left > 0; left -= block.size()) {
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    return path;
}

QString Files::folder(const QString& name) {
    QDir(temp_.path()).mkpath(name);
    return QDir(temp_.path()).filePath(name);
}

std::string Files::native(const QString& path) {
    return QDir::toNativeSeparators(path).toUtf8().toStdString();
}

#ifdef _WIN32
namespace {
void ChangeAttributes(const QString& path, DWORD set, DWORD clear) {
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    // Clears the `clear` bits and sets the `set` bits, keeping every other attribute the file
    // already has.
    const DWORD now = ::GetFileAttributesW(wide.c_str());
    if (now == INVALID_FILE_ATTRIBUTES ||
        ::SetFileAttributesW(wide.c_str(), (now & ~clear) | set) == 0)
        qFatal("cannot change the attributes of %s", qPrintable(path));
}
}  // namespace

QString Files::hide(const QString& path) {
    ChangeAttributes(path, FILE_ATTRIBUTE_HIDDEN, 0);
    return path;
}

QString Files::makeReadOnly(const QString& path) {
    ChangeAttributes(path, FILE_ATTRIBUTE_READONLY, 0);
    return path;
}

void Files::makeWritable(const QString& path) {
    ChangeAttributes(path, 0, FILE_ATTRIBUTE_READONLY);
}
#else
QString Files::hide(const QString& path) {
    return path;
}

QString Files::makeReadOnly(const QString& path) {
    // Only read bits remain, so owner, group and others all lose write access.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    return path;
}

void Files::makeWritable(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
#endif

QSettings TestSettings() {
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Tarvok"),
                     QStringLiteral("Tarvok"));
}

// A missing or unreadable file gives an empty array, the same as an empty file would.
QByteArray Files::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace tarvok::gui::test
