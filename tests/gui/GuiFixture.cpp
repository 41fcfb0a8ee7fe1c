#include "GuiFixture.h"

#include <QDir>
#include <QFile>

namespace tarvok::gui::test {

Files::Files() {
    temp_.setAutoRemove(true);
}

QString Files::write(const QString& name, qint64 size) {
    const QString path = QDir(temp_.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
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
    return QFile::encodeName(path).toStdString();
}

QByteArray Files::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace tarvok::gui::test
