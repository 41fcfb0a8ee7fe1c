#include "widgets/Images.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

// Resources of a static library must be registered by hand.
static void RegisterTarvokResources() {
    Q_INIT_RESOURCE(tarvok);
}

namespace tarvok::gui {

namespace {

struct ImageEntry {
    const char* file;
    const char* themeName;  // nullptr: no standard icon for the role
};

const QHash<QString, ImageEntry>& ImageList1() {
    static const QHash<QString, ImageEntry> kImages = {
        {QStringLiteral("Delete"), {"delete.svg", "edit-delete"}},
        {QStringLiteral("Safe"), {"safe.svg", nullptr}},
        {QStringLiteral("Question"), {"question.svg", "help-browser"}},
        {QStringLiteral("Tool"), {"tool.svg", nullptr}},
        {QStringLiteral("LockOpen"), {"lockopen.svg", nullptr}},
        {QStringLiteral("Lock"), {"lock.svg", nullptr}},
        {QStringLiteral("Stop"), {"stop.svg", "process-stop"}},
        {QStringLiteral("Trash"), {"trash.svg", "user-trash"}},
        {QStringLiteral("Disk"), {"disk.svg", "document-save"}},
        {QStringLiteral("Folder"), {"folder.svg", "folder"}},
        {QStringLiteral("Doc"), {"doc.svg", "text-x-generic"}},
    };
    return kImages;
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
    const QIcon own(QStringLiteral(":/images/") + QLatin1String(found->file));
    if (found->themeName == nullptr) {
        return own;
    }
    return QIcon::fromTheme(QLatin1String(found->themeName), own);
}

QPixmap Picture(const QString& file, QSize size) {
    QSvgRenderer renderer(QStringLiteral(":/images/") + file);
    // Drawn for the densest screen, so that the picture is never enlarged and blurred.
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

}  // namespace tarvok::gui
