// Names outside ASCII along every way a path takes into the window and back out of it: the
// folder contents, the command line, a hand-over, a folder added with its subfolders, a drop, the
// folder chooser, a run and its log. The core spells paths in UTF-8; Windows' ANSI code page,
// which holds few of these names, must come in nowhere.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QUrl>

#include "GuiFixture.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PasswordDialog.h"
#include "dialogs/SaveDialog.h"
#include "formats/tvk2/Tvk2Keys.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/WindowStart.h"
#include "widgets/ElidedLabel.h"
#include "widgets/HoverButton.h"

namespace tarvok::gui::test {

namespace {

// One folder and one file name a row: every test runs on each.
void Names() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("Latin") << QStringLiteral("Ordner-ä") << QStringLiteral("café.txt");
    QTest::newRow("Latin, sharp s") << QStringLiteral("plain") << QStringLiteral("Grüße.txt");
    QTest::newRow("Cyrillic") << QStringLiteral("Папка") << QStringLiteral("Привет.txt");
    QTest::newRow("CJK") << QStringLiteral("文件夹") << QStringLiteral("文件.txt");
    QTest::newRow("emoji") << QStringLiteral("📁 box") << QStringLiteral("📄 note.txt");
}

// A folder of the row's name holding a plain file, a file of the row's name, and a subfolder
// named like the folder with such a file again:
//   <folder>/A.txt, <folder>/<name>, <folder>/<folder>/<name>
// ("A.txt" comes first however the names are sorted, by bytes or by letters).
class Named {
public:
    Named(const QString& folderName, const QString& fileName)
        : folderName_(folderName), fileName_(fileName) {
        folder_ = files_.folder(folderName);
        files_.folder(folderName + QLatin1Char('/') + folderName);
        files_.write(folderName + QStringLiteral("/A.txt"), 3);
        files_.write(folderName + QLatin1Char('/') + fileName, 70);
        files_.write(folderName + QLatin1Char('/') + folderName + QLatin1Char('/') + fileName, 5);
    }
    QString folder() const { return folder_; }
    QString plain() const { return QDir(folder_).filePath(QStringLiteral("A.txt")); }
    QString file() const { return QDir(folder_).filePath(fileName_); }
    QString inner() const {
        return QDir(folder_).filePath(folderName_ + QLatin1Char('/') + fileName_);
    }
    // A further folder beside the first, its name made from the row's.
    QString another(const QString& prefix) { return files_.folder(prefix + folderName_); }

private:
    Files files_;
    QString folderName_;
    QString fileName_;
    QString folder_;
};

// The window lists exactly these files, in this order: the core holds them in UTF-8, and each
// row of the view shows the path and the name as they are.
void ExpectListed(Form1& form, const QStringList& paths) {
    QStringList listed;
    for (const std::string& item : form.files().items()) {
        listed << QDir::fromNativeSeparators(QString::fromUtf8(item));
    }
    QCOMPARE(listed, paths);
    const FileListView& view = *form.frmElab()->lstVwFile();
    QCOMPARE(view.topLevelItemCount(), paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        QCOMPARE(view.topLevelItem(i)->text(0), QDir::toNativeSeparators(paths[i]));
        QCOMPARE(view.topLevelItem(i)->text(1), QFileInfo(paths[i]).fileName());
    }
}

QStringList Log(const Form1& form) {
    QStringList lines;
    for (const std::string& entry : form.frmElab()->lstLog()->entries()) {
        lines << QString::fromUtf8(entry);
    }
    return lines;
}

bool ShowAndLoad(ExplorerList& list, const QString& folder, int entries) {
    list.setShownFolder(folder);
    QFileSystemModel& model = *list.contents();
    return QTest::qWaitFor([&] { return model.rowCount(model.index(folder)) == entries; }, 5000);
}

void Drop(FileListView& target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.viewport(), &drop);
}

// The password dialog in Tarvok 2, its output into the folder the chooser is given (whose name
// the dialog must show as it is), under a password.
FrmPWD::Script IntoChosenFolder(const QString& folder, bool chooseFormat, QString& shown) {
    return [folder, chooseFormat, &shown](FrmPWD& dialog) {
        if (chooseFormat) {
            dialog.findChild<QRadioButton*>(QStringLiteral("optStrong"))->click();
        }
        dialog.findChild<QRadioButton*>(QStringLiteral("optUniquePath"))->click();
        FrmPath::setNextScript(FrmPath::choose(folder));
        dialog.findChild<QToolButton*>(QStringLiteral("cmdFolder"))->click();
        shown = dialog.findChild<ElidedLabel*>(QStringLiteral("lblFolder"))->fullText();
        FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
    };
}

}  // namespace

class NamesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { MessageBox::takeShown(); }

    // Ctrl+A and Return add every file the folder contents show (the subfolder adds nothing);
    // Return on the named file alone adds that one.
    void folderContentsAddTheirFiles_data() { Names(); }
    void folderContentsAddTheirFiles() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        Named named(folder, name);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExplorerList& list = *form.frmExp()->expList();
        list.setViewMode(3);
        QVERIFY(ShowAndLoad(list, named.folder(), 3));
        QAbstractItemView& view = *list.currentView();
        QCOMPARE(ExplorerList::attributesOf(named.file()), ExplorerList::kArchive);
        QCOMPARE(ExplorerList::attributesOf(QDir(named.folder()).filePath(folder)),
                 ExplorerList::kFolder);

        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Return);
        QStringList added;
        for (const std::string& item : form.files().items()) {
            added << QDir::fromNativeSeparators(QString::fromUtf8(item));
        }
        added.sort();
        QStringList expected = {named.plain(), named.file()};
        expected.sort();
        QCOMPARE(added, expected);

        form.frmElab()->lstVwFile()->clearAll();
        view.selectionModel()->setCurrentIndex(
            list.contents()->index(named.file()),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(&view, Qt::Key_Return);
        ExpectListed(form, {named.file()});
        QVERIFY(MessageBox::takeShown().empty());
    }

    // The command line of a first start (Explorer's "Encrypt with Tarvok" gives the path as
    // Windows spells it), as Qt reads it.
    void aFirstStartListsItsArguments_data() { Names(); }
    void aFirstStartListsItsArguments() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const Named named(folder, name);
        SingleInstance unshared{QString()};
        Form1 form;
        QVERIFY(StartWindow(form, unshared,
                            CoreArguments({QDir::toNativeSeparators(named.file()),
                                           QDir::toNativeSeparators(named.inner())})));
        ExpectListed(form, {named.file(), named.inner()});
    }

    // A later start, in a folder of such a name, hands a relative and an absolute path to the
    // open window, whose own private folder (under a user's profile) is named so too.
    void aHandOverListsItsArguments_data() { Names(); }
    void aHandOverListsItsArguments() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        Named named(folder, name);
        const QString shared = named.another(QStringLiteral("profile of "));
        SingleInstance first(shared);
        QVERIFY(first.acquire());
        QCOMPARE(QString::fromUtf8(first.notice()), QString());
        Form1 form;
        QVERIFY(StartWindow(form, first, {}));

        SingleInstance second(shared);
        const InFolder here(named.folder());
        QVERIFY(HandedToOpenWindow(second,
                                   CoreArguments({name, QDir::toNativeSeparators(named.inner())})));
        ExpectListed(form, {named.file(), named.inner()});
    }

    // The files under the folder join the list with their names as they are, and the log line
    // and the tooltip that says where each output goes name the folders as they are.
    void aFolderTreeListsItsFiles_data() { Names(); }
    void aFolderTreeListsItsFiles() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const Named named(folder, name);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.addFolderTree(named.folder());
        ExpectListed(form, {named.plain(), named.file(), named.inner()});
        QCOMPARE(Log(form), QStringList{QStringLiteral("3 files added from ") +
                                        QDir::toNativeSeparators(named.folder())});
        QCOMPARE(form.frmElab()->lstVwFile()->topLevelItem(2)->toolTip(0),
                 QStringLiteral("With a destination folder, its output goes into %1 there")
                     .arg(QDir::toNativeSeparators(folder + QLatin1Char('/') + folder +
                                                   QLatin1Char('/'))));
    }

    void droppedFilesAreListed_data() { Names(); }
    void droppedFilesAreListed() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const Named named(folder, name);
        Form1 form;
        QVERIFY(form.startUp(""));
        Drop(*form.frmElab()->lstVwFile(),
             {QUrl::fromLocalFile(named.file()), QUrl::fromLocalFile(named.inner())});
        ExpectListed(form, {named.file(), named.inner()});
        QVERIFY(Log(form).isEmpty());
    }

    // EnCrypt into a folder the chooser gives, DeCrypt into another: the same bytes under the
    // same name, the log naming each file as it is; the log saved under such a name too.
    void aRunRoundTrips_data() { Names(); }
    void aRunRoundTrips() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        Named named(folder, name);
        const QString outputs = named.another(QStringLiteral("out "));
        const QString back = named.another(QStringLiteral("back "));
        Form1 form;
        QVERIFY(form.startUp(""));
        form.session().formats.tvk2Written() = tvk2::WriteParameters{{1, tvk2::kMinMemoryKiB}, 16};
        AggiungiLstVw(form.files(), Files::native(named.file()));
        QString shown;
        FrmPWD::setNextScript(IntoChosenFolder(outputs, true, shown));
        form.frmElab()->cmdCrypt()->click();
        QCOMPARE(shown, QDir::toNativeSeparators(outputs));
        const QString archive = QDir(outputs).filePath(name + QStringLiteral(".tvk"));
        QVERIFY2(QFile::exists(archive), qPrintable(Log(form).join(QLatin1Char('\n'))));
        QVERIFY(Log(form).contains(QStringLiteral("Encrypting ") +
                                   QDir::toNativeSeparators(named.file())));

        AggiungiLstVw(form.files(), Files::native(archive));
        FrmPWD::setNextScript(IntoChosenFolder(back, false, shown));
        form.frmElab()->cmdDeCry()->click();
        const QString restored = QDir(back).filePath(QStringLiteral("[Decrypted]") + name);
        QCOMPARE(Files::read(restored), Files::read(named.file()));
        QVERIFY(
            Log(form).contains(QStringLiteral("Decrypting ") + QDir::toNativeSeparators(archive)));
        QVERIFY(MessageBox::takeShown().empty());

        const QString saved = QDir(back).filePath(QStringLiteral("log of ") + name);
        SaveDialog::setNextFileName(saved);
        MessageBox::setNextAnswer(MessageAnswer::No);
        form.frmExp()->toolExp()->button(4)->trigger();
        QVERIFY(Files::read(saved).contains(QDir::toNativeSeparators(restored).toUtf8()));
        QCOMPARE(MessageBox::takeShown().size(), std::size_t{1});
    }
};

QObject* NewNamesTest() {
    return new NamesTest;
}

}  // namespace tarvok::gui::test

#include "NamesTest.moc"
