// The file list's view: its rows, drops, the context menu, and following the core's list.
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "GuiFixture.h"
#include "mainwindow/FileListView.h"

namespace tarvok::gui::test {

namespace {

// Reads column 0 of each top-level row in order and turns the native separators back into "/", so
// the view's rows can be compared with Items() of the list.
QStringList Paths(const FileListView& view) {
    QStringList paths;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        paths << QDir::fromNativeSeparators(view.topLevelItem(i)->text(0));
    return paths;
}

// The list's paths as Qt spells them ("/" also on Windows, where the list shows "\\").
QStringList Items(const FileList& list) {
    QStringList paths;
    for (const std::string& item : list.items())
        paths << QDir::fromNativeSeparators(QString::fromUtf8(item));
    return paths;
}

// Sends a drag enter and then a drop at the viewport's centre, the order a real drag follows. The
// events do not own `data`, so the caller deletes it afterwards.
void Drop(FileListView& view, QMimeData* data) {
    const QPoint at = view.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
}

}  // namespace

// Each slot builds its own FileList and a FileListView over it, fills the list through
// AggiungiLstVw, a drop or removals, and checks that the view's rows match the list's items.
class FileListTest : public QObject {
    Q_OBJECT

private slots:
    // The kbyte column is the size divided by 1024, truncated: 1023 gives "0", 1536 gives "1" and
    // 1048576 gives "1024". The icon key is "Lock" for names ending in lower-case "tvk", with or
    // without a dot, and "Doc" otherwise, upper-case "TVK" included.
    void rowsShowPathNameSizeAndIcon_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("kbyte");
        QTest::addColumn<QString>("icon");
        QTest::newRow("empty file") << "empty.txt" << qint64(0) << "0"
                                    << "Doc";
        QTest::newRow("1023 bytes") << "a.txt" << qint64(1023) << "0"
                                    << "Doc";
        QTest::newRow("1024 bytes") << "b.txt" << qint64(1024) << "1"
                                    << "Doc";
        QTest::newRow("1536 bytes") << "c.txt" << qint64(1536) << "1"
                                    << "Doc";
        QTest::newRow("1 MiB") << "d.bin" << qint64(1048576) << "1024"
                               << "Doc";
        QTest::newRow("encrypted") << "e.tvk" << qint64(10) << "0"
                                   << "Lock";
        QTest::newRow("tvk without a dot") << "ftvk" << qint64(10) << "0"
                                           << "Lock";
        QTest::newRow("upper-case TVK") << "g.TVK" << qint64(10) << "0"
                                        << "Doc";
    }
    void rowsShowPathNameSizeAndIcon() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, kbyte);
        QFETCH(QString, icon);
        Files files;
        const QString path = files.write(name, size);
        FileList list;
        FileListView view(list);
        // The header texts are checked before any row exists.
        QCOMPARE(view.headerItem()->text(0), QStringLiteral("Path"));
        QCOMPARE(view.headerItem()->text(1), QStringLiteral("File Name"));
        QCOMPARE(view.headerItem()->text(2), QStringLiteral("kbyte"));

        // The path goes in with native separators; column 0 shows it that way too, while column 1
        // holds the bare file name.
        QVERIFY(AggiungiLstVw(list, Files::native(path)));
        QCOMPARE(view.topLevelItemCount(), 1);
        const QTreeWidgetItem* row = view.topLevelItem(0);
        // In the system's spelling: "\\" on Windows.
        QCOMPARE(row->text(0), QDir::toNativeSeparators(path));
        QCOMPARE(row->text(1), name);
        QCOMPARE(row->text(2), kbyte);
        // The alignment is tested as a bit mask, so other flags set along with AlignRight still
        // pass.
        QVERIFY(row->textAlignment(2) & Qt::AlignRight);
        // The icon's key sits in column 0's UserRole data; here the icon itself only has to be
        // non-null.
        QCOMPARE(row->data(0, Qt::UserRole).toString(), icon);
        QVERIFY(!row->icon(0).isNull());
    }

    void theSamePathTwiceGivesTwoRows() {
        Files files;
        const std::string path = Files::native(files.write(QStringLiteral("twice.txt"), 5));
        FileList list;
        FileListView view(list);
        // Adding the same path twice is not merged: the list keeps both entries and the view shows
        // two rows.
        AggiungiLstVw(list, path);
        AggiungiLstVw(list, path);
        QCOMPARE(Paths(view), Items(list));
        QCOMPARE(view.topLevelItemCount(), 2);
    }

    // Only local files that the list accepts arrive, in the order of the drop.
    void dropAddsTheAcceptableFilesOnly() {
        Files files;
        const QString first = files.write(QStringLiteral("one.txt"), 10);
        const QString folder = files.folder(QStringLiteral("folder"));
        files.write(QStringLiteral("folder/inside.txt"), 10);
        const QString hidden = Files::hide(files.write(QStringLiteral(".hidden"), 10));
        const QString readOnly =
            Files::makeReadOnly(files.write(QStringLiteral("readonly.txt"), 10));
        const QString second = files.write(QStringLiteral("two.tvk"), 10);

        FileList list;
        FileListView view(list);
        // Six URLs are dropped, but only the two plain files arrive. The folder, the hidden file,
        // the read-only file and the remote https URL are left out. The drop order is kept, so
        // two.tvk comes before one.txt.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(second), QUrl::fromLocalFile(folder),
                       QUrl::fromLocalFile(hidden), QUrl::fromLocalFile(readOnly),
                       QUrl(QStringLiteral("https://example.org/remote.txt")),
                       QUrl::fromLocalFile(first)});
        Drop(view, data);
        QCOMPARE(Items(list), QStringList({second, first}));
        QCOMPARE(Paths(view), Items(list));

        // Data without file URLs is no file drop.
        auto* text = new QMimeData;
        // Plain text that happens to hold a path adds nothing; the count stays at the two files of
        // the first drop.
        text->setText(first);
        Drop(view, text);
        QCOMPARE(list.count(), std::size_t{2});
        delete data;
        delete text;
    }

    void popDeleteAndClear() {
        Files files;
        FileList list;
        FileListView view(list);
        QStringList all;
        for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
            all << files.write(QLatin1String(name), 1);
            AggiungiLstVw(list, Files::native(all.last()));
        }
        // The view must be shown and exposed before a mouse press on its viewport can open the
        // menu.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // A right press opens the menu even with nothing selected; Delete then removes nothing.
        QTest::mousePress(view.viewport(), Qt::RightButton, {}, QPoint(5, 200));
        QVERIFY(view.pop()->isVisible());
        // There are five entries in this order: Delete, Clear, a separator, and two disabled
        // entries.
        QCOMPARE(view.pop()->actions().size(), 5);
        QCOMPARE(view.pop()->actions().at(0)->text(), QStringLiteral("Delete"));
        QCOMPARE(view.pop()->actions().at(1)->text(), QStringLiteral("Clear"));
        QVERIFY(view.pop()->actions().at(2)->isSeparator());
        QCOMPARE(view.pop()->actions().at(3)->text(), QStringLiteral("Upgrade to Tarvok 2..."));
        QVERIFY(!view.pop()->actions().at(3)->isEnabled());
        QCOMPARE(view.pop()->actions().at(4)->text(), QStringLiteral("Verify..."));
        QVERIFY(!view.pop()->actions().at(4)->isEnabled());
        view.pop()->actions().at(0)->trigger();
        view.pop()->hide();
        QCOMPARE(Items(list), all);

        // With only the middle row selected, popDel (found by object name) removes 2.txt and keeps
        // 1.txt and 3.txt in order.
        view.topLevelItem(1)->setSelected(true);
        auto* popDel = view.pop()->findChild<QAction*>(QStringLiteral("popDel"));
        auto* popClear = view.pop()->findChild<QAction*>(QStringLiteral("popClear"));
        QVERIFY(popDel != nullptr && popClear != nullptr);
        popDel->trigger();
        QCOMPARE(Items(list), QStringList({all[0], all[2]}));
        QCOMPARE(Paths(view), Items(list));

        // With every row selected, Delete empties both the list and the view; Clear, tested after
        // re-adding, needs no selection.
        view.selectAll();
        popDel->trigger();
        QCOMPARE(list.count(), std::size_t{0});
        QCOMPARE(view.topLevelItemCount(), 0);

        for (const QString& path : all)
            AggiungiLstVw(list, Files::native(path));
        popClear->trigger();
        QCOMPARE(list.count(), std::size_t{0});
        QCOMPARE(view.topLevelItemCount(), 0);
    }

    // The upgrade entry takes the selected encrypted files, each once, and only while the list
    // can be used (a run disables it).
    void upgradeEntryFollowsSelectionAndRuns() {
        Files files;
        FileList list;
        FileListView view(list);
        QStringList all;
        // b.tvk appears twice, so its file is written only once, and rows 1 and 3 name the same
        // path.
        for (const char* name : {"a.txt", "b.tvk", "c.tvk", "b.tvk"}) {
            const QString path = QDir(files.dir()).filePath(QLatin1String(name));
            if (!QFile::exists(path)) {
                files.write(QLatin1String(name), 1);
            }
            all << path;
            AggiungiLstVw(list, Files::native(path));
        }
        QAction* popUpgrade = view.popUpgrade();
        QCOMPARE(popUpgrade->objectName(), QStringLiteral("popUpgrade"));
        QVERIFY(!popUpgrade->isEnabled());
        // Row 0 is a .txt file, so selecting it alone keeps the upgrade entry disabled and yields
        // no archives.
        view.topLevelItem(0)->setSelected(true);
        QVERIFY(!popUpgrade->isEnabled());
        QVERIFY(view.selectedArchives().empty());

        // Rows 1 and 3 share one path, so selectedArchives gives it once. With all rows selected
        // it gives b.tvk then c.tvk, without a.txt.
        view.topLevelItem(1)->setSelected(true);
        view.topLevelItem(3)->setSelected(true);
        QVERIFY(popUpgrade->isEnabled());
        QCOMPARE(view.selectedArchives(), std::vector<std::string>{Files::native(all[1])});
        view.selectAll();
        QCOMPARE(view.selectedArchives(),
                 std::vector<std::string>({Files::native(all[1]), Files::native(all[2])}));

        // Disabling the whole view disables the entry even though the selection still holds
        // archives; enabling the view again restores it.
        view.setEnabled(false);
        QVERIFY(!popUpgrade->isEnabled());
        view.setEnabled(true);
        QVERIFY(popUpgrade->isEnabled());
        view.clearSelection();
        QVERIFY(!popUpgrade->isEnabled());
    }

    // After an upgrade the run's items show their files as they are now; one that is gone
    // leaves the list, items the run did not take stay as they were.
    void followDiskRefreshesAndDropsOnlyTheRunsItems() {
        Files files;
        FileList list;
        FileListView view(list);
        const QString rewritten = files.write(QStringLiteral("a.tvk"), 1);
        const QString vanished = files.write(QStringLiteral("b.tvk"), 1);
        const QString other = files.write(QStringLiteral("c.txt"), 1);
        // The list order is a.tvk, b.tvk, c.txt, a.tvk. Then a.tvk grows to 5000 bytes, and b.tvk
        // and c.txt are deleted from disk.
        for (const QString& path : {rewritten, vanished, other, rewritten}) {
            AggiungiLstVw(list, Files::native(path));
        }
        files.write(QStringLiteral("a.tvk"), 5000);
        QVERIFY(QFile::remove(vanished));
        QVERIFY(QFile::remove(other));
        // Only a.tvk and b.tvk are passed. b.tvk is gone, so its row leaves. c.txt is gone too but
        // was not passed, so its row stays. Both a.tvk rows now show 5000 / 1024 = 4.
        view.followDisk({Files::native(rewritten), Files::native(vanished)});
        QCOMPARE(Items(list), QStringList({rewritten, other, rewritten}));
        QCOMPARE(Paths(view), Items(list));
        QCOMPARE(view.topLevelItem(0)->text(2), QStringLiteral("4"));
        QCOMPARE(view.topLevelItem(2)->text(2), QStringLiteral("4"));
        QCOMPARE(view.topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("Lock"));
    }

    // The runs remove items by position; the view follows and keeps the others' selection.
    void followsRemovalsByTheCore() {
        Files files;
        FileList list;
        FileListView view(list);
        QStringList all;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
            all << files.write(QLatin1String(name), 1);
            AggiungiLstVw(list, Files::native(all.last()));
        }
        // d.txt in row 3 is the only selected row.
        view.topLevelItem(3)->setSelected(true);
        // Removing index 1 and then index 0 takes b.txt and then a.txt, leaving c.txt and d.txt.
        // d.txt moves to row 1 and keeps its selection.
        list.removeAt(1);
        list.removeAt(0);
        QCOMPARE(Paths(view), QStringList({all[2], all[3]}));
        QVERIFY(view.topLevelItem(1)->isSelected());
        QVERIFY(!view.topLevelItem(0)->isSelected());
    }
};

// Returns a new instance, which the caller owns and deletes.
QObject* NewFileListTest() {
    return new FileListTest;
}

}  // namespace tarvok::gui::test

#include "FileListTest.moc"
