#include "widgets/Images.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QtMath>
#include <utility>

// Resources of a static library must be registered by hand.
static void RegisterTarvokResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace tarvok::gui {

namespace {

struct ImageEntry {
    const char* drawing;
    const char* themeName;  // nullptr: no standard icon for the role
};

const QHash<QString, ImageEntry>& ImageList1() {
    static const QHash<QString, ImageEntry> kImages = {
        {QStringLiteral("Delete"), {"delete", "edit-delete"}},
        {QStringLiteral("Safe"), {"safe", nullptr}},
        {QStringLiteral("Question"), {"question", "help-browser"}},
        {QStringLiteral("Tool"), {"tool", nullptr}},
        {QStringLiteral("LockOpen"), {"lockopen", nullptr}},
        {QStringLiteral("Lock"), {"lock", nullptr}},
        {QStringLiteral("Stop"), {"stop", "process-stop"}},
        {QStringLiteral("Trash"), {"trash", "user-trash"}},
        {QStringLiteral("Disk"), {"disk", "document-save"}},
        {QStringLiteral("Folder"), {"folder", "folder"}},
        {QStringLiteral("Doc"), {"doc", "text-x-generic"}},
    };
    return kImages;
}

QString DrawingFolder(const QString& drawing) {
    return QStringLiteral(":/images/") + drawing;
}

// The bitmaps of one drawing, by their size in device pixels.
QHash<QSize, QString> DrawingFiles(const QString& drawing) {
    QHash<QSize, QString> files;
    const QDir folder(DrawingFolder(drawing));
    for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const QString path = folder.filePath(name);
        files.insert(QImageReader(path).size(), path);
    }
    return files;
}

// The smallest bitmap that covers `device`, so that it is only ever reduced; the largest where
// none does.
QString NearestFile(const QHash<QSize, QString>& files, QSize device) {
    // Lower ranks first: covering bitmaps by size, then the others from the largest down.
    auto rank = [device](QSize size) {
        const qint64 area = qint64(size.width()) * size.height();
        const bool covers = size.width() >= device.width() && size.height() >= device.height();
        return covers ? std::pair<int, qint64>(0, area) : std::pair<int, qint64>(1, -area);
    };
    QString best;
    std::pair<int, qint64> bestRank;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (best.isEmpty() || rank(it.key()) < bestRank) {
            best = it.value();
            bestRank = rank(it.key());
        }
    }
    return best;
}

// Icons are asked for once per list row: each drawing's bitmaps are read once. Emptied when
// the application ends, so that no pixmap outlives it.
QHash<QString, QIcon>& IconCache() {
    static QHash<QString, QIcon> cache;
    static const bool kCleared = [] {
        qAddPostRoutine([] { IconCache().clear(); });
        return true;
    }();
    (void)kCleared;
    return cache;
}

}  // namespace

void InitImages() {
    static const bool kDone = [] {
        RegisterTarvokResources();
        return true;
    }();
    (void)kDone;
}

QIcon ImageIcon(const QString& key) {
    const auto found = ImageList1().constFind(key);
    if (found == ImageList1().constEnd()) {
        return {};
    }
    const QIcon own = DrawingIcon(QLatin1String(found->drawing));
    if (found->themeName == nullptr) {
        return own;
    }
    return QIcon::fromTheme(QLatin1String(found->themeName), own);
}

QIcon DrawingIcon(const QString& drawing) {
    auto cached = IconCache().constFind(drawing);
    if (cached != IconCache().constEnd()) {
        return *cached;
    }
    QIcon icon;
    const QHash<QSize, QString> files = DrawingFiles(drawing);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        icon.addFile(it.value(), it.key());
    }
    IconCache().insert(drawing, icon);
    return icon;
}

QList<QSize> DrawingSizes(const QString& drawing) {
    return DrawingFiles(drawing).keys();
}

QPixmap Picture(const QString& drawing, QSize size) {
    // Drawn for the densest screen, so that the picture is never enlarged and blurred.
    return Picture(drawing, size, qApp != nullptr ? qApp->devicePixelRatio() : 1.0);
}

QPixmap Picture(const QString& drawing, QSize size, qreal ratio) {
    const QSize device(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    QImage image(NearestFile(DrawingFiles(drawing), device));
    if (image.isNull()) {
        return {};
    }
    if (image.size() != device) {
        image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace tarvok::gui
