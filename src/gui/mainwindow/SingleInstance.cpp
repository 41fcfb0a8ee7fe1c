#include "mainwindow/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace tarvok::gui {

SingleInstance::SingleInstance(const QString& lockPath) : lock_(lockPath) {
    // A lock held by a live process never grows stale, however long the program runs.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::acquire() {
    return lock_.tryLock(0);
}

QString SingleInstance::defaultLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("tarvok.lock"));
}

}  // namespace tarvok::gui
