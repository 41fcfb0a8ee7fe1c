// The toolbar's commands and the explorer panes: view modes, choosing a folder, clicks on the
// list's items, dragging them onto the file list, and the tree opening at the current folder.
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <optional>

#include <QCollator>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidgetItem>
#include <QUrl>

#include <QTimer>

#include "GuiFixture.h"
#include "dialogs/AboutBox.h"
#include "dialogs/HelpBox.h"
#include "dialogs/MessageBox.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/ExplorerTree.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"

namespace tarvok::gui::test {

namespace {

// The list's paths as Qt spells them ("/" also on Windows, where the list shows "\\").
QStringList Items(const FileList& list) {
    QStringList paths;
    for (const std::string& item : list.items())
        paths << QDir::fromNativeSeparators(QString::fromUtf8(item));
    return paths;
}

// Shows the folder in the list and waits until its entries have been read.
bool ShowAndLoad(ExplorerList& list, const QString& folder, int entries) {
    list.setShownFolder(folder);
    QFileSystemModel& model = *list.contents();
    return QTest::qWaitFor([&] { return model.rowCount(model.index(folder)) == entries; }, 5000);
}

// A real mouse click on the item of that path in the list's current view.
void ClickItem(ExplorerList& list, const QString& path) {
    QAbstractItemView& view = *list.currentView();
    const QModelIndex index = list.contents()->index(path);
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
}

// A folder "A" to add with its subfolders: files in two levels, a hidden file and a hidden folder
// (left out with what it holds), and on Linux a link to a folder (never followed).
class FolderTree {
public:
    FolderTree() {
        root = files.folder(QStringLiteral("A"));
        for (const char* name : {"A/z.txt", "A/a.txt", "A/sub/c.txt", "A/sub/deep/d.txt",
                                 "A/.hidden.txt", "A/.secret/e.txt"}) {
            const QString path = QLatin1String(name);
            files.folder(QFileInfo(path).path());
            files.write(path, 3);
        }
        Files::hide(QDir(root).filePath(QStringLiteral(".hidden.txt")));
        Files::hide(QDir(root).filePath(QStringLiteral(".secret")));
#ifndef _WIN32
        QVERIFY(QFile::link(QDir(root).filePath(QStringLiteral("sub")),
                            QDir(root).filePath(QStringLiteral("link"))));
#endif
    }
    QString path(const char* name) const {
        return QDir(files.dir()).filePath(QLatin1String(name));
    }
    // Folder by folder, names sorted, a folder's files before its subfolders.
    QStringList expected() const {
        return {path("A/a.txt"), path("A/z.txt"), path("A/sub/c.txt"), path("A/sub/deep/d.txt")};
    }
    QString logLine() const {
#ifdef _WIN32
        const char* leftOut = "2 left out: 2 hidden";
#else
        const char* leftOut = "3 left out: 2 hidden, 1 link";
#endif
        return QStringLiteral("4 files added from %1; %2")
            .arg(QDir::toNativeSeparators(root), QLatin1String(leftOut));
    }

    Files files;
    QString root;
};

// The window's log as Qt strings.
QStringList Log(const Form1& form) {
    QStringList lines;
    for (const std::string& entry : form.frmElab()->lstLog()->entries()) {
        lines << QString::fromStdString(entry);
    }
    return lines;
}

// The tree shows `folder`'s row, laid out.
bool RowShown(ExplorerTree& tree, const QString& folder) {
    return QTest::qWaitFor(
        [&] {
            const QModelIndex index = tree.folders()->index(folder);
            return index.isValid() && !tree.visualRect(index).isEmpty();
        },
        5000);
}

}  // namespace

class ExplorerTest : public QObject {
    Q_OBJECT

private slots:
    void init() { MessageBox::takeShown(); }

    void toolbarButtonsAndDropDown() {
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExpToolBar& toolExp = *form.frmExp()->toolExp();
        const char* toolTips[] = {"Explorer View (Ctrl+E)",
                                  "Delete Item from the File List (Del)",
                                  "Clear File List (Ctrl+Shift+Del)",
                                  "Save Log (Ctrl+S)",
                                  nullptr,
                                  "About... (Shift+F1)",
                                  "Help (F1)"};
        for (int index = 1; index <= 7; ++index) {
            QAction* button = toolExp.button(index);
            if (toolTips[index - 1] == nullptr) {
                QVERIFY(button->isSeparator());
                continue;
            }
            QCOMPARE(button->toolTip(), QLatin1String(toolTips[index - 1]));
            QVERIFY(!button->icon().isNull());
            QVERIFY(button->text().isEmpty());
            // Every button fits the toolbar's designed width, none goes into an overflow menu.
            QWidget* shown = toolExp.widgetForAction(button);
            QVERIFY2(shown != nullptr && shown->isVisible(), toolTips[index - 1]);
            QVERIFY(toolExp.rect().contains(shown->geometry()));
        }
        QCOMPARE(toolExp.viewButton()->popupMode(), QToolButton::MenuButtonPopup);
        const QStringList captions = {"List", "Small Icons", "Details", "Large Icons"};
        QCOMPARE(toolExp.button(1)->menu()->actions().size(), 4);
        for (int k = 1; k <= 4; ++k)
            QCOMPARE(toolExp.dropDownEntry(k)->text(), captions[k - 1]);
        QCOMPARE(form.frmExp()->expList()->toolTip(),
                 QStringLiteral("Click or Drap&Drop to Add Files"));
    }

    void explorerViewStepsAndDropDownChooses() {
        Form1 form;
        QVERIFY(form.startUp(""));
        ExpToolBar& toolExp = *form.frmExp()->toolExp();
        ExplorerList& list = *form.frmExp()->expList();
        list.setViewMode(0);
        for (int expected : {1, 2, 3, 0}) {
            toolExp.button(1)->trigger();
            QCOMPARE(list.ViewMode(), expected);
        }
        for (int k = 1; k <= 4; ++k) {
            toolExp.dropDownEntry(k)->trigger();
            QCOMPARE(list.ViewMode(), k);
        }
        // 4 is reached only through the drop-down; the button goes on from it to 0.
        toolExp.button(1)->trigger();
        QCOMPARE(list.ViewMode(), 0);
    }

    // Each mode looks as its caption says, and keeps offering items for dragging.
    void viewModesDisplay_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("details");
        QTest::addColumn<int>("iconSize");
        QTest::addColumn<int>("flow");
        QTest::newRow("0 tiles") << 0 << false << 32 << int(QListView::LeftToRight);
        QTest::newRow("1 list") << 1 << false << 16 << int(QListView::TopToBottom);
        QTest::newRow("2 small icons") << 2 << false << 16 << int(QListView::LeftToRight);
        QTest::newRow("3 details") << 3 << true << 0 << 0;
        QTest::newRow("4 large icons") << 4 << false << 32 << int(QListView::LeftToRight);
    }
    void viewModesDisplay() {
        QFETCH(int, mode);
        QFETCH(bool, details);
        QFETCH(int, iconSize);
        QFETCH(int, flow);
        ExplorerList list;
        list.setViewMode(4);  // the icon mode changes more than the others; it must not linger
        list.setViewMode(static_cast<std::int16_t>(mode));
        QAbstractItemView& view = *list.currentView();
        if (details) {
            auto* tree = qobject_cast<QTreeView*>(&view);
            QVERIFY(tree != nullptr);
            QVERIFY(!tree->isColumnHidden(1) && !tree->isColumnHidden(2) &&
                    !tree->isColumnHidden(3));
            QCOMPARE(list.contents()->headerData(1, Qt::Horizontal).toString(), "Size");
        } else {
            auto* icons = qobject_cast<QListView*>(&view);
            QVERIFY(icons != nullptr);
            QCOMPARE(icons->iconSize(), QSize(iconSize, iconSize));
            QCOMPARE(int(icons->flow()), flow);
            QCOMPARE(icons->viewMode(), mode == 4 ? QListView::IconMode : QListView::ListMode);
            QCOMPARE(icons->movement(), QListView::Static);
        }
        QVERIFY(view.dragEnabled());
        QCOMPARE(view.dragDropMode(), QAbstractItemView::DragOnly);
        QVERIFY(!view.acceptDrops());
    }

    // Tiles keep inside their cells and the view: long names and sizes are cut short, not run
    // under the next tile or past the right edge.
    void tilesStayInTheirCells() {
        Files files;
        for (const char* name : {"a-rather-long-file-name-for-a-tile.txt", "b.txt", "c.pdf",
                                 "d-another-long-name-with-a-size.bin", "e.txt", "f.txt"}) {
            files.write(QString::fromLatin1(name), 123456);
        }
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExplorerList& list = *form.frmExp()->expList();
        list.setViewMode(0);
        QVERIFY(ShowAndLoad(list, files.dir(), 6));
        auto& view = *qobject_cast<QListView*>(list.currentView());
        QFileSystemModel& model = *list.contents();
        QTRY_VERIFY(model.index(0, 1, model.index(files.dir())).data().isValid());
        view.doItemsLayout();
        QList<QRect> tiles;
        for (int row = 0; row < 6; ++row) {
            const QRect tile = view.visualRect(model.index(row, 0, model.index(files.dir())));
            QVERIFY2(tile.width() <= view.gridSize().width(), qPrintable(QString::number(row)));
            if (tile.top() < view.viewport()->height()) {
                QVERIFY2(tile.right() < view.viewport()->width(), qPrintable(QString::number(row)));
            }
            for (const QRect& other : tiles) {
                QVERIFY(!tile.intersects(other));
            }
            tiles << tile;
        }
    }

    void deleteAndClearCommands() {
        Files files;
        Form1 form;
        QVERIFY(form.startUp(""));
        for (const char* name : {"1.txt", "2.txt", "3.txt"})
            AggiungiLstVw(form.files(), Files::native(files.write(QLatin1String(name), 1)));
        ExpToolBar& toolExp = *form.frmExp()->toolExp();
        FileListView& lstVwFile = *form.frmElab()->lstVwFile();

        toolExp.button(2)->trigger();  // nothing selected
        QCOMPARE(form.files().count(), std::size_t{3});
        lstVwFile.topLevelItem(0)->setSelected(true);
        lstVwFile.topLevelItem(2)->setSelected(true);
        toolExp.button(2)->trigger();
        QCOMPARE(Items(form.files()), QStringList{QDir(files.dir()).filePath("2.txt")});
        toolExp.button(3)->trigger();
        QCOMPARE(form.files().count(), std::size_t{0});
        QCOMPARE(lstVwFile.topLevelItemCount(), 0);
        QVERIFY(MessageBox::takeShown().empty());
    }

    // Help and About work with an empty list and with a full one.
    void helpAndAbout_data() {
        QTest::addColumn<bool>("withFiles");
        QTest::newRow("empty list") << false;
        QTest::newRow("list with a file") << true;
    }
    void helpAndAbout() {
        QFETCH(bool, withFiles);
        Files files;
        Form1 form;
        QVERIFY(form.startUp(withFiles ? Files::native(files.write("a.txt", 1)) : ""));
        form.frmExp()->toolExp()->button(7)->trigger();
        const std::vector<Message> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), std::size_t{1});
        // The design's words, then where the user guide is (no copy of it in a build tree).
        QVERIFY(UserGuidePath().isEmpty());
        QCOMPARE(QString::fromStdString(shown[0].text),
                 QStringLiteral("Help is currently under development.\n\nThe user guide, "
                                "README.md, comes with Tarvok: in its installation folder on "
                                "Windows, in /usr/share/doc/tarvok on Linux."));
        QCOMPARE(shown[0].title, std::string("Tarvok 1.0"));
        QVERIFY(shown[0].icon == MessageIcon::Information);
        QVERIFY(shown[0].buttons == MessageButtons::Ok);

        int opened = 0;
        FrmAbout1::setNextScript([&opened](FrmAbout1& box) { opened += box.isVisible(); });
        form.frmExp()->toolExp()->button(6)->trigger();
        QCOMPARE(opened, 1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        FrmAbout1::setNextScript([&opened](FrmAbout1& box) { opened += box.isVisible(); });
        QTest::mouseDClick(form.frmExp()->image1(), Qt::LeftButton);
        QCOMPARE(opened, 2);
        QCOMPARE(form.files().count(), std::size_t{withFiles ? 1u : 0u});
    }

    void folderChosenInTreeIsShownInList() {
        Files files;
        const QString sub = files.folder("sub");
        files.write("sub/inside.txt", 5);
        files.write("outside.txt", 5);
        Form1 form;
        QVERIFY(form.startUp(""));
        ExplorerTree& tree = *form.frmExp()->expTree();
        ExplorerList& list = *form.frmExp()->expList();
        tree.setCurrentIndex(tree.folders()->index(sub));
        QCOMPARE(tree.SelectedFolder(), sub);
        QCOMPARE(list.ShownFolder(), sub);
        QFileSystemModel& model = *list.contents();
        QTRY_COMPARE(model.rowCount(model.index(sub)), 1);
        const QModelIndex only = model.index(0, 0, model.index(sub));
        QCOMPARE(model.fileName(only), QStringLiteral("inside.txt"));
        QCOMPARE(list.currentView()->rootIndex(), model.index(sub));
    }

    // The tree reads folders lazily; the folder the program starts in must still end up chosen,
    // expanded and in view once its parents have been read.
    // On Windows also on a drive other than the system's (Wine's Z:, the Linux root): the model
    // sorts from its root path down, and the system drive's root left the others unsorted.
    void treeOpensAtTheCurrentFolder_data() {
        QTest::addColumn<QString>("parent");
        QTest::newRow("temporary folder") << QString();
        for (const QFileInfo& drive : QDir::drives()) {
            const QString tmp = drive.absoluteFilePath() + QStringLiteral("tmp");
            if (drive.absoluteFilePath() != QDir::rootPath() && QFileInfo(tmp).isDir()) {
                QTest::newRow("another drive") << tmp;
                break;
            }
        }
    }

    void treeOpensAtTheCurrentFolder() {
        QFETCH(QString, parent);
        std::optional<Files> made;
        if (parent.isEmpty())
            made.emplace();
        else
            made.emplace(parent);
        Files& files = *made;
        const QString deep = files.folder("a/b/c/start");
        files.folder("a/b/c/start/child");
        files.write("a/b/c/start/here.txt", 1);
        // Siblings read later push the folder far down, out of the first view.
        for (int i = 0; i < 80; ++i)
            files.folder(QStringLiteral("a/b/c/earlier%1").arg(i, 2, 10, QLatin1Char('0')));
        const QString before = QDir::currentPath();
        QDir::setCurrent(deep);
        Form1 form;
        QDir::setCurrent(before);
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExplorerTree& tree = *form.frmExp()->expTree();
        QCOMPARE(tree.SelectedFolder(), deep);
        QCOMPARE(form.frmExp()->expList()->ShownFolder(), deep);
        // The model sorts a folder's rows some time after it has read them, which moves the start
        // folder from the first row to the last: only a persistent index follows it there.
        const QPersistentModelIndex index(tree.folders()->index(deep));
        QTRY_VERIFY(tree.isExpanded(index));
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            QVERIFY(tree.isExpanded(up));
        QTRY_COMPARE(tree.folders()->rowCount(index.parent()), 81);
        // In name order among its siblings, not above them for having been read first.
        QTRY_COMPARE(index.row(), 80);
        // The model's own order: the system's collation, numbers by value, any case (Windows's
        // puts "tarvok_x" before "tarvok-a", a plain comparison the other way round).
        QCollator collation;
        collation.setNumericMode(true);
        collation.setCaseSensitivity(Qt::CaseInsensitive);
        for (QModelIndex up = index.parent(); up.parent().isValid(); up = up.parent()) {
            const QModelIndex above = up.sibling(up.row() - 1, 0);
            QVERIFY2(up.row() == 0 ||
                         collation.compare(above.data().toString(), up.data().toString()) < 0,
                     qPrintable(above.data().toString() + QStringLiteral(" above ") +
                                up.data().toString()));
        }
        QTRY_COMPARE(tree.folders()->rowCount(index), 1);
        QTRY_VERIFY(tree.viewport()->rect().contains(tree.visualRect(index)));
    }

    // A click adds an archive-only file; a folder or a read-only file adds nothing, silently.
    // Another folder starts with nothing picked in either view: Space adds nothing, and the first
    // Down goes to its first row.
    void otherFolderForgetsThePickedFile_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("list") << 1;
        QTest::newRow("details") << 3;
    }
    void otherFolderForgetsThePickedFile() {
        QFETCH(int, mode);
        Files files;
        const QString first = files.folder("first");
        const QString second = files.folder("second");
        for (const char* name :
             {"first/a.txt", "first/b.txt", "first/c.txt", "second/x.txt", "second/y.txt"}) {
            files.write(name, 5);
        }
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExplorerList& list = *form.frmExp()->expList();
        list.setViewMode(static_cast<std::int16_t>(mode));
        QFileSystemModel& model = *list.contents();
        // Read, then sorted a while later.
        const auto firstRowIs = [&](const QString& folder, const char* name) {
            return QTest::qWaitFor(
                [&] { return model.index(0, 0, model.index(folder)).data() == QString(name); });
        };
        QVERIFY(ShowAndLoad(list, first, 3));
        QVERIFY(firstRowIs(first, "a.txt"));
        QAbstractItemView& view = *list.currentView();
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Home);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("b.txt"));

        QVERIFY(ShowAndLoad(list, second, 2));
        QVERIFY(firstRowIs(second, "x.txt"));
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(form.files().count(), std::size_t{0});
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("x.txt"));
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(Items(form.files()), QStringList{QDir(second).filePath("x.txt")});
        // The other view, shown now, took nothing of the first folder either.
        list.setViewMode(mode == 3 ? 1 : 3);
        QCOMPARE(list.currentView()->currentIndex().data().toString(), QStringLiteral("x.txt"));
    }

    void clickOnListItem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("added");
        QTest::newRow("file, list") << "plain.txt" << 32 << 1 << 1;
        QTest::newRow("file, details") << "plain.txt" << 32 << 3 << 1;
        QTest::newRow("file, large icons") << "plain.txt" << 32 << 4 << 1;
        QTest::newRow("folder") << "folder" << 16 << 1 << 0;
        QTest::newRow("read-only file") << "locked.txt" << 33 << 1 << 0;
        QTest::newRow("read-only folder") << "sealed" << 17 << 2 << 0;
    }
    void clickOnListItem() {
        QFETCH(QString, name);
        QFETCH(int, attributes);
        QFETCH(int, mode);
        QFETCH(int, added);
        Files files;
        files.write("plain.txt", 10);
        Files::makeReadOnly(files.write("locked.txt", 10));
        files.folder("folder");
        const QString sealed = Files::makeReadOnly(files.folder("sealed"));
        if (name == QLatin1String("sealed") && ExplorerList::attributesOf(sealed) != attributes) {
            Files::makeWritable(sealed);
            QSKIP("this file system keeps no read-only mark on a folder (Wine's)");
        }
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExplorerList& list = *form.frmExp()->expList();
        list.setViewMode(static_cast<std::int16_t>(mode));
        QVERIFY(ShowAndLoad(list, files.dir(), 4));
        const QString path = QDir(files.dir()).filePath(name);

        int clicks = 0;
        connect(&list, &ExplorerList::ItemClicked, this, [&clicks] { ++clicks; });
        ClickItem(list, path);
        QCOMPARE(clicks, 1);
        QCOMPARE(list.ClickedPath(), path);
        QCOMPARE(list.ClickedAttributes(), attributes);
        // The same file clicked twice stands in the list twice.
        ClickItem(list, path);
        QCOMPARE(Items(form.files()), QStringList(QList<QString>(added * 2, path)));
        QVERIFY(MessageBox::takeShown().empty());
        Files::makeWritable(QDir(files.dir()).filePath("sealed"));
    }

    void attributeBits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("attributes");
        QTest::newRow("file") << "plain.txt" << 32;
        QTest::newRow("hidden file") << ".secret" << 34;
        QTest::newRow("read-only hidden file") << ".locked" << 35;
        QTest::newRow("folder") << "folder" << 16;
        QTest::newRow("hidden folder") << ".config" << 18;
        QTest::newRow("missing") << "gone.txt" << 0;
        QTest::newRow("FIFO") << "pipe" << 0;
    }
    void attributeBits() {
        QFETCH(QString, name);
        QFETCH(int, attributes);
        Files files;
        files.write("plain.txt", 1);
        Files::hide(files.write(".secret", 1));
        Files::hide(Files::makeReadOnly(files.write(".locked", 1)));
        files.folder("folder");
        Files::hide(files.folder(".config"));
#ifdef _WIN32
        if (name == QLatin1String("pipe")) {
            QSKIP("no FIFOs on Windows");
        }
#else
        ::mkfifo(QFile::encodeName(QDir(files.dir()).filePath("pipe")).constData(), 0644);
#endif
        QCOMPARE(ExplorerList::attributesOf(QDir(files.dir()).filePath(name)), attributes);
    }

    // The list's items travel as a URL list; dropped on the file list, the files join it and a
    // folder among them drops out.
    void dragFromListOntoFileList() {
        Files files;
        const QString a = files.write("a.txt", 3);
        const QString b = files.write("b.tvk", 3);
        files.folder("folder");
        Form1 form;
        QVERIFY(form.startUp(""));
        ExplorerList& list = *form.frmExp()->expList();
        QVERIFY(ShowAndLoad(list, files.dir(), 3));
        QFileSystemModel& model = *list.contents();
        QItemSelectionModel& selection = *list.currentView()->selectionModel();
        for (const char* name : {"a.txt", "b.tvk", "folder"}) {
            selection.select(model.index(QDir(files.dir()).filePath(QLatin1String(name))),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        std::unique_ptr<QMimeData> data(list.dragData());
        QVERIFY(data->hasFormat("text/uri-list"));
        QCOMPARE(data->urls().size(), 3);

        FileListView& target = *form.frmElab()->lstVwFile();
        const QPoint at = target.viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target.viewport(), &drop);
        QStringList added = Items(form.files());
        added.sort();
        QCOMPARE(added, QStringList({a, b}));
        // Two folders in one drop: the log points to the folder tree once.
        const QString hint = QStringLiteral(
            "Folders are not added by dropping them: use Add Folder with Subfolders in the folder "
            "tree");
        QCOMPARE(Log(form), QStringList{hint});
        files.folder("other");
        const auto dropUrls = [&](const QList<QUrl>& urls) {
            QMimeData dropped;
            dropped.setUrls(urls);
            QDragEnterEvent enters(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target.viewport(), &enters);
            QDropEvent drops(QPointF(at), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target.viewport(), &drops);
        };
        dropUrls({QUrl::fromLocalFile(QDir(files.dir()).filePath("folder")),
                  QUrl::fromLocalFile(QDir(files.dir()).filePath("other"))});
        QCOMPARE(Log(form), QStringList({hint, hint}));
        QCOMPARE(form.files().count(), std::size_t{2});
        // Files alone: no word.
        dropUrls({QUrl::fromLocalFile(a)});
        QCOMPARE(Log(form).size(), 2);
    }

    // "Add Folder with Subfolders" by the tree's key on the chosen folder, by its context menu
    // opened with the Menu key, and with the mouse on another folder's row than the chosen one:
    // the files in their stable order with their tree bases, one log line, and the tooltip
    // that says where each output goes.
    void addFolderWithSubfolders_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("key") << 0;
        QTest::newRow("menu by the Menu key") << 1;
        QTest::newRow("menu by the mouse") << 2;
    }
    void addFolderWithSubfolders() {
        QFETCH(int, way);
        FolderTree tree;
        const QString single = tree.files.write("single.txt", 3);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        AggiungiLstVw(form.files(), Files::native(single));
        ExplorerTree& view = *form.frmExp()->expTree();
        QVERIFY(view.toolTip().contains(QStringLiteral("Ctrl+Shift+A")));
        if (way == 2) {
            // The chosen folder is the parent; the click is on A's row.
            view.openFolder(tree.files.dir());
            QVERIFY(RowShown(view, tree.root));
            const QPoint at = view.visualRect(view.folders()->index(tree.root)).center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(view.viewport(), &click);
        } else {
            view.openFolder(tree.root);
            QVERIFY(RowShown(view, tree.root));
            QTest::keyClick(&view, way == 0 ? Qt::Key_A : Qt::Key_Menu,
                            way == 0 ? Qt::ControlModifier | Qt::ShiftModifier : Qt::NoModifier);
        }
        if (way != 0) {
            QTRY_VERIFY(view.pop()->isVisible());
            QCOMPARE(view.popAddTree()->text(), QStringLiteral("Add Folder with Subfolders"));
            QTest::keyClick(view.pop(), Qt::Key_Down);
            QTest::keyClick(view.pop(), Qt::Key_Return);
            QTRY_COMPARE(form.files().count(), std::size_t{5});
        }
        QCOMPARE(Items(form.files()), QStringList{single} + tree.expected());
        const std::size_t base = Files::native(tree.files.dir()).size() + 1;
        QCOMPARE(form.files().treeBase(0), std::size_t{0});
        for (std::size_t i = 1; i < form.files().count(); ++i) {
            QCOMPARE(form.files().treeBase(i), base);
        }
        QCOMPARE(Log(form), QStringList{tree.logLine()});

        FileListView& list = *form.frmElab()->lstVwFile();
        QCOMPARE(list.topLevelItemCount(), 5);
        QCOMPARE(list.topLevelItem(0)->toolTip(1), QString());
        QCOMPARE(list.topLevelItem(1)->toolTip(1),
                 QStringLiteral("With a destination folder, its output goes into A%1 there")
                     .arg(QDir::separator()));
        QCOMPARE(list.topLevelItem(4)->toolTip(0),
                 QStringLiteral("With a destination folder, its output goes into %1 there")
                     .arg(QDir::toNativeSeparators(QStringLiteral("A/sub/deep/"))));
    }

    // A large folder: the window answers while it is walked (a timer fires in the middle), and
    // closing the window then ends the walk with what was found so far.
    void addFolderTreeAnswersAndStopsOnClose() {
        Files files;
        constexpr int kFolders = 3;
        constexpr int kPerFolder = 400;
        for (int f = 0; f < kFolders; ++f) {
            files.folder(QStringLiteral("big/%1").arg(f));
            for (int i = 0; i < kPerFolder; ++i) {
                files.write(QStringLiteral("big/%1/%2.txt").arg(f).arg(i, 4, 10, QLatin1Char('0')),
                            1);
            }
        }
        Form1 form;
        QVERIFY(form.startUp(""));
        std::size_t atClose = 0;
        QTimer::singleShot(0, &form, [&] {
            atClose = form.files().count();
            form.close();
        });
        form.addFolderTree(QDir(files.dir()).filePath("big"));
        QVERIFY(atClose > 0);
        QVERIFY(atClose < std::size_t{kFolders * kPerFolder});
        QCOMPARE(form.files().count(), atClose);
        QCOMPARE(form.frmElab()->lstVwFile()->topLevelItemCount(), static_cast<int>(atClose));
        const QStringList log = Log(form);
        QCOMPARE(log.size(), 1);
        QVERIFY(log[0].endsWith(QStringLiteral("; stopped")));
        QVERIFY(!form.addingFolderTree());
    }
};

QObject* NewExplorerTest() {
    return new ExplorerTest;
}

}  // namespace tarvok::gui::test

#include "ExplorerTest.moc"
