// Exercises what Tarvok's window needs from Qt on Windows and exits 0 only when all of it
// works: views and models, a progress bar, a message box, both styles, fonts, painting, a
// local socket pair and QTest's event simulation.
#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

constexpr int kSocketTimeoutMs = 5000;
constexpr int kProgressValue = 42;

bool check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    return ok;
}

bool stylesPresent() {
    const QStringList keys = QStyleFactory::keys();
    return keys.contains("Fusion", Qt::CaseInsensitive) &&
           keys.contains("Windows", Qt::CaseInsensitive) &&
           keys.contains("WindowsVista", Qt::CaseInsensitive);
}

// Something must be painted: a blank picture means no font or no raster backend.
bool paintsText(QWidget& window) {
    const QImage picture = window.grab().toImage();
    if (picture.isNull()) {
        return false;
    }
    const QRgb background = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

bool localSocketRoundTrip() {
    QLocalServer server;
    const QString name =
        QStringLiteral("qt-windows-check-%1").arg(QCoreApplication::applicationPid());
    if (!server.listen(name)) {
        return false;
    }
    QLocalSocket client;
    client.connectToServer(name);
    if (!client.waitForConnected(kSocketTimeoutMs) ||
        !server.waitForNewConnection(kSocketTimeoutMs)) {
        return false;
    }
    QLocalSocket* peer = server.nextPendingConnection();
    client.write("hand-over\n");
    client.flush();
    while (!peer->canReadLine()) {
        if (!peer->waitForReadyRead(kSocketTimeoutMs)) {
            return false;
        }
    }
    return peer->readLine() == "hand-over\n";
}

bool messageBoxCloses() {
    QMessageBox box(QMessageBox::Warning, "Tarvok", "A message box.", QMessageBox::Ok);
    QTimer::singleShot(0, &box, [&box] { box.button(QMessageBox::Ok)->click(); });
    return box.exec() == QMessageBox::Ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* treeModel = new QStandardItemModel(&window);
    treeModel->appendRow(new QStandardItem("report.odt"));
    treeModel->item(0)->appendRow(new QStandardItem("report.tvk"));
    auto* tree = new QTreeView;
    tree->setModel(treeModel);
    tree->expandAll();
    auto* list = new QListView;
    list->setModel(new QStringListModel({"one", "two", "three"}, &window));
    auto* progress = new QProgressBar;
    progress->setValue(kProgressValue);
    auto* edit = new QLineEdit;
    layout->addWidget(tree);
    layout->addWidget(list);
    layout->addWidget(progress);
    layout->addWidget(edit);
    window.resize(320, 400);
    window.show();

    QTest::keyClicks(edit, "typed");

    bool ok = check(QGuiApplication::platformName() == "offscreen" ||
                        QGuiApplication::platformName() == "windows",
                    "platform plugin");
    ok = check(stylesPresent(), "Fusion, Windows and WindowsVista styles") && ok;
    ok = check(!QFontDatabase::families().isEmpty(), "fonts") && ok;
    ok = check(paintsText(window), "painting") && ok;
    ok = check(tree->model()->rowCount() == 1 && list->model()->rowCount() == 3, "views") && ok;
    ok = check(progress->value() == kProgressValue, "progress bar") && ok;
    ok = check(edit->text() == "typed", "QTest key clicks") && ok;
    ok = check(messageBoxCloses(), "message box") && ok;
    ok = check(localSocketRoundTrip(), "local socket") && ok;
    return ok ? 0 : 1;
}
