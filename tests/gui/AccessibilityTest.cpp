// What a screen reader hears: the events the window sends while keys move through it, and the
// names and states of what it shows.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QTest>

#include "AccessibilityRecorder.h"
#include "GuiFixture.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/MainWindow.h"

namespace tarvok::gui::test {

namespace {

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

// What the recorder heard, one line each, for a failure's message.
QString Described(const QList<Heard>& heard) {
    QStringList lines;
    for (const Heard& one : heard) {
        lines << QStringLiteral("%1 %2[%3] \"%4\"")
                     .arg(one.type)
                     .arg(one.object != nullptr ? one.object->objectName() : QStringLiteral("-"))
                     .arg(one.child)
                     .arg(one.name);
    }
    return lines.join(QStringLiteral("; "));
}

// The names a screen reader reads as the items of a list, in order.
QStringList ItemNames(QAccessibleInterface* list) {
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        names << list->child(i)->text(QAccessible::Name);
    }
    return names;
}

QStringList Entries(const QFileSystemModel& model, const QString& folder) {
    QStringList entries;
    const QModelIndex parent = model.index(folder);
    for (int row = 0; row < model.rowCount(parent); ++row) {
        entries << model.index(row, 0, parent).data().toString();
    }
    return entries;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Each move through the folder contents is announced once, by the file's name, from the view
    // that shows; the list is read as the folder's files and Details as a table of their columns.
    void folderContentsAnnounceEachMoveOnce_data() {
        QTest::addColumn<int>("viewKey");
        QTest::addColumn<int>("forward");
        QTest::addColumn<int>("back");
        QTest::newRow("list") << int(Qt::Key_1) << int(Qt::Key_Down) << int(Qt::Key_Up);
        QTest::newRow("small icons") << int(Qt::Key_2) << int(Qt::Key_Right) << int(Qt::Key_Left);
        QTest::newRow("details") << int(Qt::Key_3) << int(Qt::Key_Down) << int(Qt::Key_Up);
        QTest::newRow("large icons") << int(Qt::Key_4) << int(Qt::Key_Right) << int(Qt::Key_Left);
    }

    void folderContentsAnnounceEachMoveOnce() {
        QFETCH(int, viewKey);
        QFETCH(int, forward);
        QFETCH(int, back);
        Files files;
        const QStringList names = {QStringLiteral("changelog.gz"), QStringLiteral("copyright.txt"),
                                   QStringLiteral("readme.Debian")};
        for (const QString& name : names) {
            files.write(name, 10);
        }
        const InFolder here(files.dir());
        AccessibilityRecorder recorder;
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
        ExplorerList& list = *form.frmExp()->expList();
        QFileSystemModel& model = *list.contents();
        // Read and sorted (the model sorts a while after reading).
        QVERIFY(QTest::qWaitFor([&] { return Entries(model, files.dir()) == names; }));
        QTest::keyClick(&form, static_cast<Qt::Key>(viewKey), Qt::ControlModifier);
        QAbstractItemView* view = list.currentView();
        view->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return view->hasFocus(); }));
        QTest::keyClick(view, Qt::Key_Home);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);

        const bool table = face->tableInterface() != nullptr && viewKey == Qt::Key_3;
        if (!table) {
            QCOMPARE(ItemNames(face), names);
        }
        const std::pair<int, int> moves[] = {{forward, 1}, {forward, 2}, {back, 1}};
        for (const auto& [key, row] : moves) {
            recorder.clear();
            QTest::keyClick(view, static_cast<Qt::Key>(key));
            const QList<Heard> focus = recorder.of(QAccessible::Focus);
            QVERIFY2(focus.size() == 1, qPrintable(Described(recorder.all())));
            QCOMPARE(focus.first().object, view);
            QCOMPARE(focus.first().name, names.at(row));
            QCOMPARE(face->focusChild()->text(QAccessible::Name), names.at(row));
            if (table) {
                // The name column's cell, with the row's other columns beside it.
                QCOMPARE(focus.first().column, 0);
                QAccessibleTableInterface* cells = face->tableInterface();
                QCOMPARE(cells->columnCount(), 4);
                const QModelIndex size = model.index(files.dir() + '/' + names.at(row), 1);
                QCOMPARE(cells->cellAt(row, 1)->text(QAccessible::Name), size.data().toString());
            }
        }
    }
};

QObject* NewAccessibilityTest() {
    return new AccessibilityTest;
}

}  // namespace tarvok::gui::test

#include "AccessibilityTest.moc"
