// The built-in images: every image of the list and every picture the window and the about box
// show has a bitmap drawn at its size for the scale factors 1, 1.5 and 2, so none is enlarged.
#include <QLabel>
#include <QTest>
#include <QtMath>

#include "GuiFixture.h"
#include "dialogs/AboutBox.h"
#include "mainwindow/MainWindow.h"
#include "widgets/Images.h"
#include "widgets/PictureBox.h"

namespace tarvok::gui::test {

namespace {

constexpr qreal kRatios[] = {1.0, 1.5, 2.0};
constexpr double kTwice = 2.0;

QSize DeviceSize(QSize logical, qreal ratio) {
    return {qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)};
}

// The picture boxes of a window or dialog: drawing and logical size of each.
QList<std::pair<QString, QSize>> PicturesOf(const QWidget& root) {
    QList<std::pair<QString, QSize>> pictures;
    for (const QLabel* box : root.findChildren<QLabel*>()) {
        const QString drawing = box->property(kDrawingProperty).toString();
        if (!drawing.isEmpty()) {
            pictures.append({drawing, box->pixmap().deviceIndependentSize().toSize()});
        }
    }
    return pictures;
}

}  // namespace

class ImagesTest : public QObject {
    Q_OBJECT

private slots:
    // The desktop's theme would stand in for a missing bitmap: the program's own images only.
    void initTestCase() {
        themePaths_ = QIcon::themeSearchPaths();
        fallbackPaths_ = QIcon::fallbackSearchPaths();
        QIcon::setThemeSearchPaths({});
        QIcon::setFallbackSearchPaths({});
    }
    void cleanupTestCase() {
        QIcon::setThemeSearchPaths(themePaths_);
        QIcon::setFallbackSearchPaths(fallbackPaths_);
    }

    void everyImageOfTheListIsDrawnAtTheSizesOfItsIcons() {
        const QSize kIconSizes[] = {QSize(16, 16), QSize(32, 32)};
        for (const char* key : {"Delete", "Safe", "Question", "Tool", "LockOpen", "Lock", "Stop",
                                "Trash", "Disk", "Folder", "Doc"}) {
            const QIcon icon = ImageIcon(QLatin1String(key));
            QVERIFY2(!icon.isNull(), key);
            for (const QSize logical : kIconSizes) {
                for (const qreal ratio : kRatios) {
                    const QSize device = DeviceSize(logical, ratio);
                    const QByteArray what =
                        QByteArray(key) + ' ' + QByteArray::number(device.width()) + " px";
                    QVERIFY2(icon.availableSizes().contains(device), what.constData());
                    const QPixmap pixmap = icon.pixmap(logical, ratio);
                    QVERIFY2(!pixmap.isNull(), what.constData());
                    QCOMPARE(pixmap.size(), device);
                }
            }
        }
        QVERIFY(ImageIcon(QStringLiteral("Nothing")).isNull());
    }

    void everyPictureShownIsDrawnAtItsSizeOnEveryScreen() {
        Form1 form;
        QVERIFY(form.startUp(""));
        const FrmAbout1 about;
        QList<std::pair<QString, QSize>> pictures = PicturesOf(form);
        pictures += PicturesOf(about);
        // The lock, the open lock, the log strip, the banner twice, the folder, the safe twice and
        // five flying documents.
        QCOMPARE(pictures.size(), 14);
        for (const auto& [drawing, logical] : pictures) {
            const QList<QSize> held = DrawingSizes(drawing);
            for (const qreal ratio : kRatios) {
                const QSize device = DeviceSize(logical, ratio);
                const QByteArray what = drawing.toUtf8() + ' ' +
                                        QByteArray::number(device.width()) + 'x' +
                                        QByteArray::number(device.height());
                QVERIFY2(held.contains(device), what.constData());
                const QPixmap pixmap = Picture(drawing, logical, ratio);
                QVERIFY2(!pixmap.isNull(), what.constData());
                QCOMPARE(pixmap.size(), device);
                QCOMPARE(pixmap.deviceIndependentSize().toSize(), logical);
            }
            QCOMPARE(Picture(drawing, logical, kTwice).size(), logical * kTwice);
        }
    }

    // A size the program holds no bitmap for is reduced from a larger one, stretched to its shape;
    // a drawing it does not have is no picture at all.
    void otherSizesAndUnknownDrawings() {
        QCOMPARE(Picture(QStringLiteral("lock"), QSize(20, 20), 1.0).size(), QSize(20, 20));
        QCOMPARE(Picture(QStringLiteral("banner"), QSize(100, 50), 2.0).size(), QSize(200, 100));
        QCOMPARE(Picture(QStringLiteral("lock"), QSize(300, 300), 1.0).size(), QSize(300, 300));
        QVERIFY(Picture(QStringLiteral("nothing"), QSize(16, 16), 1.0).isNull());
        QVERIFY(DrawingSizes(QStringLiteral("nothing")).isEmpty());
    }

private:
    QStringList themePaths_;
    QStringList fallbackPaths_;
};

QObject* NewImagesTest() {
    return new ImagesTest;
}

}  // namespace tarvok::gui::test

#include "ImagesTest.moc"
