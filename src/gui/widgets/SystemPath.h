#pragma once

#include <QDir>
#include <QString>
#include <string>
#include <string_view>

namespace tarvok::gui {

// Where Qt's paths and the core's meet. The core spells every path in UTF-8 on every system
// (on Windows its OS layer widens them at the API); Qt's own 8-bit file names (QFile::encodeName,
// toLocal8Bit) are the ANSI code page on Windows, which loses every name outside it, so no path
// crosses through them.
inline std::string CorePath(const QString& path) {
    return path.toUtf8().toStdString();
}

inline QString QtPath(std::string_view path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

// A path from Qt (which always writes "/") as the core takes it and the user reads it: the
// system's own separators ("\" on Windows).
inline std::string SystemPath(const QString& path) {
    return CorePath(QDir::toNativeSeparators(path));
}

}  // namespace tarvok::gui
