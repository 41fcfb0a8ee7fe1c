#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <string>

namespace tarvok::gui {

// A path from Qt (which always writes "/") as the core takes it and the user reads it: the
// system's own separators ("\" on Windows), in the file system's encoding.
inline std::string SystemPath(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

}  // namespace tarvok::gui
