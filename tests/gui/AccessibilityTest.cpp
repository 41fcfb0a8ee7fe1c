// What a screen reader hears: the events the window sends while keys move through it, and the
// names and states of what it shows.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "AccessibilityRecorder.h"
#include "GuiFixture.h"
#include "common/PasswordStrength.h"
#include "dialogs/AboutBox.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/FolderIndent.h"
#include "dialogs/PasswordDialog.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerTree.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"
#include "mainwindow/ProgressBand.h"
#include "widgets/Announcer.h"
#include "widgets/HoverButton.h"
#include "widgets/PictureBox.h"
#include "widgets/StrengthMeter.h"

namespace tarvok::gui::test {

namespace {

// What the recorder heard, one line each, for a failure's message.
QString Described(const QList<Heard>& heard) {
    QStringList lines;
    for (const Heard& one : heard) {
        lines << QStringLiteral("%1 %2[%3] \"%4\" +\"%5\" -\"%6\"")
                     .arg(one.type)
                     .arg(one.object != nullptr ? one.object->objectName() : QStringLiteral("-"))
                     .arg(one.child)
                     .arg(one.name, one.inserted, one.removed);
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

// The names of everything below `root` that says it has the focus.
QStringList Focused(QAccessibleInterface* root) {
    QStringList names;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child == nullptr) {
            continue;
        }
        if (child->state().focused) {
            names << child->text(QAccessible::Name);
        }
        names << Focused(child);
    }
    return names;
}

// The unnamed panes below `root` that cover `area`, by their objects' names.
QStringList EmptyPanes(QAccessibleInterface* root, const QRect& area) {
    QStringList empty;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child == nullptr) {
            continue;
        }
        const bool pane = child->role() == QAccessible::Client ||
                          child->role() == QAccessible::Pane ||
                          child->role() == QAccessible::Grouping;
        if (pane && child->text(QAccessible::Name).isEmpty() && child->rect().contains(area)) {
            empty << (child->object() != nullptr ? child->object()->objectName() : QString());
        }
        empty << EmptyPanes(child, area);
    }
    return empty;
}

bool Showing(QWidget* widget) {
    return !QAccessible::queryAccessibleInterface(widget)->state().invisible;
}

// The window as it opens, ready for keys.
void Open(Form1& form) {
    QVERIFY(form.startUp(""));
    form.show();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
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

        // Another view takes over what was picked, and only the view shown speaks, once.
        recorder.clear();
        QTest::keyClick(&form, table ? Qt::Key_1 : Qt::Key_3, Qt::ControlModifier);
        QAbstractItemView* other = list.currentView();
        QVERIFY(other != view);
        QCOMPARE(other->currentIndex().data().toString(), names.at(1));
        QCOMPARE(other->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(other->selectionModel()->selectedRows().first().row(), 1);
        const QList<Heard> focus = recorder.of(QAccessible::Focus);
        QVERIFY2(focus.size() == 1 && focus.first().object == other,
                 qPrintable(Described(recorder.all())));
        for (const Heard& heard : recorder.all()) {
            QVERIFY2(heard.object != view || heard.type == QAccessible::ObjectHide,
                     qPrintable(Described(recorder.all())));
        }
        QCOMPARE(Focused(face), QStringList());
    }

    // A picture is decoration: no name (not even the frame's caption, which Qt lends to anything
    // unnamed inside a frame), in the window and in the about box.
    void picturesHaveNoName() {
        AccessibilityRecorder recorder;
        Form1 form;
        Open(form);
        FrmAbout1 about(&form);
        int pictures = 0;
        for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&about)}) {
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (label->property(kDrawingProperty).isValid()) {
                    ++pictures;
                    QVERIFY2(AccessibleName(label).isEmpty(),
                             qPrintable(label->objectName() + ": " + AccessibleName(label)));
                }
            }
        }
        QVERIFY(pictures >= 13);
    }

    // The about box is named by its title; the status label by its text, once it has one.
    void windowsAndStatusNamedByWhatTheyShow() {
        AccessibilityRecorder recorder;
        Form1 form;
        Open(form);
        FrmAbout1 about(&form);
        QCOMPARE(AccessibleName(&about), QStringLiteral("About Tarvok 1.0"));
        ProgressBand& band = *form.frmElab()->band();
        QCOMPARE(AccessibleName(band.lblStatus()), QString());
        band.setInView(true);
        band.setDerivingKey(true);
        QCOMPARE(AccessibleName(band.lblStatus()), band.lblStatus()->text());
        QVERIFY(!band.lblStatus()->text().isEmpty());
    }

    // Below the window's edge the band is not showing; in view it is, and each step of the bar
    // is announced once.
    void progressBandShowsOnlyInViewAndStepsOnce() {
        AccessibilityRecorder recorder;
        Form1 form;
        Open(form);
        ProgressBand& band = *form.frmElab()->band();
        const QList<QWidget*> parts = {band.barra(), band.lblStatus(), band.cmdStop()};
        for (QWidget* part : parts) {
            QVERIFY2(!Showing(part), qPrintable(part->objectName()));
        }
        band.setInView(true);
        for (QWidget* part : parts) {
            QVERIFY2(Showing(part), qPrintable(part->objectName()));
        }
        for (const int percent : {10, 20, 35}) {
            recorder.clear();
            TickView tick;
            tick.percent = percent;
            band.showTick(tick);
            QCOMPARE(recorder.of(QAccessible::ValueChanged, band.barra()).size(), 1);
        }
        band.setInView(false);
        for (QWidget* part : parts) {
            QVERIFY2(!Showing(part), qPrintable(part->objectName()));
        }
    }

    // The password dialog opens with the focus in the password field, announced once.
    void passwordDialogAnnouncesOneFocus() {
        AccessibilityRecorder recorder;
        Options options;
        QList<Heard> focus;
        QStringList focused;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            QVERIFY(QTest::qWaitFor([&] {
                return QApplication::activeWindow() == &dialog &&
                       QApplication::focusWidget() != nullptr;
            }));
            focus = recorder.of(QAccessible::Focus);
            focused = Focused(QAccessible::queryAccessibleInterface(&dialog));
            dialog.reject();
        });
        FrmPWD::ask(nullptr, options);
        QVERIFY2(focus.size() == 1, qPrintable(Described(recorder.all())));
        QCOMPARE(focus.first().name, QStringLiteral("Password"));
        QCOMPARE(focused.join(","), QStringLiteral("Password"));
    }

    // Typing into a masked field and closing the dialog tell the bus how many characters there
    // were, never which: each run's fields, closed by OK and by Cancel.
    void maskedPasswordNeverReachesTheBus_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ok");
        QTest::newRow("encrypt, OK") << int(RunKind::Encrypt) << true;
        QTest::newRow("encrypt, Cancel") << int(RunKind::Encrypt) << false;
        QTest::newRow("decrypt, OK") << int(RunKind::Decrypt) << true;
        QTest::newRow("upgrade, Cancel") << int(RunKind::Upgrade) << false;
        QTest::newRow("verify, OK") << int(RunKind::Verify) << true;
    }

    void maskedPasswordNeverReachesTheBus() {
        QFETCH(int, kind);
        QFETCH(bool, ok);
        const QString password = QStringLiteral("Swordfish-42");
        AccessibilityRecorder recorder;
        Options options;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            for (const char* name : {"txtPwd", "txtRepeat"}) {
                auto* field = dialog.findChild<QLineEdit*>(QLatin1String(name));
                if (field->isVisibleTo(&dialog)) {
                    field->setFocus();
                    QTest::keyClicks(field, password);
                    QTest::keyClick(field, Qt::Key_Backspace);
                    QTest::keyClicks(field, QStringLiteral("2"));
                }
            }
            QTest::keyClick(&dialog, ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        FrmPWD::ask(nullptr, options, static_cast<RunKind>(kind));
        QCOMPARE(options.Password.empty(), !ok);

        qsizetype typed = 0;
        int emptied = 0;
        for (const Heard& heard : recorder.all()) {
            const QString carried = heard.inserted + heard.removed;
            QVERIFY2(carried.count(QLatin1Char('*')) == carried.size(),
                     qPrintable(Described(recorder.all())));
            typed += heard.inserted.size();
            emptied += heard.removed.size() == password.size() ? 1 : 0;
        }
        // Still heard: a character was typed, and the fields were emptied.
        const bool once = kind == int(RunKind::Decrypt) || kind == int(RunKind::Verify);
        const qsizetype fields = once ? 1 : 2;
        QCOMPARE(typed, fields * (password.size() + 1));
        QCOMPARE(emptied, fields);
    }

    // A generated phrase is heard in clear only from the line that shows it to be read: the
    // masked fields it fills tell its length, and the line emptied at OK tells no more.
    void generatedPhraseIsHeardOnlyWhereShown() {
        AccessibilityRecorder recorder;
        Options options;
        QList<Heard> filling;
        QList<Heard> closing;
        QString phrase;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            recorder.clear();
            dialog.findChild<QPushButton*>(QStringLiteral("cmdGenerate"))->click();
            auto* txtPhrase = dialog.findChild<QLineEdit*>(QStringLiteral("txtPhrase"));
            phrase = txtPhrase->text();
            filling = recorder.all();
            recorder.clear();
            dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
            closing = recorder.all();
        });
        QVERIFY(FrmPWD::ask(nullptr, options));
        const auto masked = [](const Heard& heard) {
            const QString carried = heard.inserted + heard.removed;
            return carried.count(QLatin1Char('*')) == carried.size();
        };
        int heardInClear = 0;
        for (const Heard& heard : filling) {
            if (!masked(heard)) {
                // The dialog is gone by now: the line is known by its name.
                QVERIFY2(heard.name == QStringLiteral("Generated passphrase") &&
                             heard.inserted == phrase,
                         qPrintable(Described(filling)));
                ++heardInClear;
            }
        }
        QCOMPARE(heardInClear, 1);
        for (const Heard& heard : closing) {
            QVERIFY2(masked(heard), qPrintable(Described(closing)));
        }
    }

    // The focused password field tells the meter's judgement in its description, announced as
    // it changes; a run without a meter keeps the field's own description.
    void passwordFieldTellsTheMetersJudgement() {
        if (!StrengthEstimatorBuiltIn()) {
            QSKIP("this build has no password strength meter");
        }
        // Strong encryption judges the password.
        TestSettings().setValue(QStringLiteral("encrypt/format"), 2);
        const auto forget = qScopeGuard([] { TestSettings().clear(); });
        AccessibilityRecorder recorder;
        for (const RunKind kind : {RunKind::Encrypt, RunKind::Decrypt}) {
            Options options;
            QStringList descriptions;
            QString meterWords;
            qsizetype announced = 0;
            FrmPWD::setNextScript([&](FrmPWD& dialog) {
                auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("txtPwd"));
                field->setFocus();
                recorder.clear();
                for (const QString& typed : {QStringLiteral("a"), QStringLiteral("Qx7#vLm2-pR9")}) {
                    field->clear();
                    QTest::keyClicks(field, typed);
                    descriptions << field->accessibleDescription();
                }
                meterWords = dialog.findChild<StrengthMeter*>()->words();
                announced = recorder.of(QAccessible::DescriptionChanged, field).size();
                dialog.reject();
            });
            FrmPWD::ask(nullptr, options, kind);
            const QString own = QStringLiteral("At least 6 characters. Return confirms.");
            if (kind == RunKind::Decrypt) {
                QCOMPARE(descriptions, QStringList({own, own}));
                continue;
            }
            QVERIFY(descriptions[0] != descriptions[1]);
            QCOMPARE(descriptions[1], own + QLatin1Char(' ') + meterWords);
            QVERIFY2(!descriptions.join(' ').contains(QStringLiteral("Qx7")),
                     qPrintable(descriptions.join(' ')));
            QVERIFY(announced >= 2);
        }
    }

    // A run started from a pane puts the focus on the stop button, which shows, and tells its
    // outcome when it ends; files added by keys are counted aloud, once for each key.
    void runsAndAdditionsAreAnnounced() {
        Files files;
        const QString a = files.write(QStringLiteral("a.txt"), 10);
        files.write(QStringLiteral("b.txt"), 10);
        const InFolder here(files.dir());
        AccessibilityRecorder recorder;
        Form1 form;
        Open(form);
        ExplorerList& list = *form.frmExp()->expList();
        QFileSystemModel& model = *list.contents();
        QVERIFY(QTest::qWaitFor([&] {
            return Entries(model, files.dir()) == QStringList({"a.txt", "b.txt"});
        }));
        QAbstractItemView* view = list.currentView();
        view->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return view->hasFocus(); }));
        const auto announced = [&] {
            QStringList heard;
            for (const Heard& one : recorder.of(QAccessible::Alert, form.announcer())) {
                heard << one.name;
            }
            return heard;
        };

        recorder.clear();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(announced(), QStringList{QStringLiteral("2 files added")});

        QWidget* focusedInRun = nullptr;
        QObject::connect(form.frmElab()->lstLog()->model(), &QAbstractItemModel::rowsInserted,
                         &form, [&] {
                             if (focusedInRun == nullptr) {
                                 focusedInRun = form.focusWidget();
                             }
                         });
        recorder.clear();
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
        // Started while the focus stays in the pane, as a shortcut or a click does.
        form.frmElab()->cmdCrypt()->click();
        QCOMPARE(form.files().count(), std::size_t{0});
        QCOMPARE(focusedInRun, form.frmElab()->band()->cmdStop());
        const std::vector<std::string>& log = form.frmElab()->lstLog()->entries();
        QCOMPARE(announced(), QStringList{QString::fromStdString(log[log.size() - 2]) + " Ready."});
        QVERIFY(announced().first().contains(QDir::toNativeSeparators(a)) ||
                announced().first().contains(QStringLiteral("b.txt")));
    }

    // Opened by keys, a menu starts on its first entry; a view entered by Tab has no current
    // item of its own making, so that the first Down goes to the first row.
    void keysStartOnTheFirstItem() {
        Files files;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            files.write(QString::fromLatin1(name), 10);
        }
        const InFolder here(files.dir());
        Form1 form;
        Open(form);
        QFileSystemModel& model = *form.frmExp()->expList()->contents();
        QVERIFY(QTest::qWaitFor([&] {
            return Entries(model, files.dir()) == QStringList({"a.txt", "b.txt", "c.txt"});
        }));
        QAbstractItemView* view = form.frmExp()->expList()->currentView();
        for (int i = 0; i < 30 && QApplication::focusWidget() != view; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("a.txt"));

        FileListView& fileList = *form.frmElab()->lstVwFile();
        for (const char* name : {"a.txt", "b.txt"}) {
            form.files().add(Files::native(QDir(files.dir()).filePath(QString::fromLatin1(name))));
        }
        fileList.setFocus();
        QTest::keyClick(&fileList, Qt::Key_Down);
        QCOMPARE(fileList.currentIndex().row(), 0);
        QTest::keyClick(&fileList, Qt::Key_Menu);
        QTRY_VERIFY(fileList.pop()->isVisible());
        QCOMPARE(fileList.pop()->activeAction(), fileList.pop()->actions().constFirst());
        QTest::keyClick(fileList.pop(), Qt::Key_Escape);
    }

    // Only the pane with the keyboard focus and its current item say they have the focus, though
    // the folder tree always keeps its chosen folder as its current row and the hidden views of
    // the folder contents keep theirs; each arrow in the tree is heard once, by the folder's name.
    void onlyTheFocusedPaneHasAFocusedItem() {
        Files files;
        for (const char* name : {"a", "b", "c"}) {
            files.folder(QString::fromLatin1(name));
        }
        files.write(QStringLiteral("x.txt"), 10);
        const InFolder here(files.dir());
        AccessibilityRecorder recorder;
        Form1 form;
        Open(form);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
        ExplorerList& list = *form.frmExp()->expList();
        // Read and sorted (the model sorts a while after reading).
        QVERIFY(QTest::qWaitFor([&] {
            return Entries(*list.contents(), files.dir()) == QStringList({"a", "b", "c", "x.txt"});
        }));
        // Details first, so that the hidden Details view keeps a current row of its own.
        for (const int viewKey : {Qt::Key_3, Qt::Key_1}) {
            QTest::keyClick(&form, static_cast<Qt::Key>(viewKey), Qt::ControlModifier);
            QAbstractItemView* view = list.currentView();
            view->setFocus();
            QVERIFY(QTest::qWaitFor([&] { return view->hasFocus(); }));
            view->setCurrentIndex(list.contents()->index(QDir(files.dir()).filePath("x.txt")));
            QCOMPARE(Focused(window).join(','), QStringLiteral("Folder contents,x.txt"));
        }

        ExplorerTree& tree = *form.frmExp()->expTree();
        const QModelIndex start = tree.folders()->index(files.dir());
        QVERIFY(QTest::qWaitFor([&] {
            return tree.folders()->rowCount(start) == 3 &&
                   tree.folders()->index(0, 0, start).data() == QStringLiteral("a");
        }));
        recorder.clear();
        tree.setFocus();
        QVERIFY(QTest::qWaitFor([&] { return tree.hasFocus(); }));
        QCOMPARE(tree.SelectedFolder(), files.dir());
        // Entered, the tree names itself or its chosen folder.
        const QString chosen = QDir(files.dir()).dirName();
        for (const Heard& heard : recorder.of(QAccessible::Focus)) {
            QVERIFY2(heard.name == chosen || heard.name == QStringLiteral("Folders"),
                     qPrintable(Described(recorder.all())));
        }
        QCOMPARE(Focused(window).join(','), QStringLiteral("Folders,") + chosen);
        for (const char* name : {"a", "b"}) {
            recorder.clear();
            QTest::keyClick(&tree, Qt::Key_Down);
            const QList<Heard> focus = recorder.of(QAccessible::Focus);
            QVERIFY2(focus.size() == 1, qPrintable(Described(recorder.all())));
            QCOMPARE(focus.first().object, &tree);
            QCOMPARE(focus.first().name, QString::fromLatin1(name));
            QCOMPARE(Focused(window).join(','), QStringLiteral("Folders,") + QLatin1String(name));
        }
    }

    // The main window is read as a frame, and no window holds an unnamed pane of its own size
    // at any depth (the focus ring, which only draws; the main window's body, which scrolls on
    // a small screen): the window's panes are its first children, each with the window as its
    // parent.
    void windowsAreFramesWithoutAnEmptyPane() {
        AccessibilityRecorder recorder;
        Form1 form;
        Open(form);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&form);
        QCOMPARE(face->role(), QAccessible::Window);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Tarvok 1.0"));
        QStringList panes;
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface* child = face->child(i);
            QCOMPARE(child->parent(), face);
            QCOMPARE(face->indexOfChild(child), i);
            if (child->role() == QAccessible::Grouping) {
                panes << child->text(QAccessible::Name);
            }
        }
        // The explorer's and the processing frame.
        QCOMPARE(panes.size(), 2);
        QVERIFY(panes.contains(QStringLiteral("Processing Files")));
        Options options;
        FrmPWD dialog(options);
        dialog.show();
        for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&dialog)}) {
            QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
            const QStringList empty = EmptyPanes(top, top->rect());
            QVERIFY2(empty.isEmpty(), qPrintable(window->objectName() + ": " + empty.join(", ")));
        }
    }

    // A list a screen reader has read loses its rows in one step, whether Clear empties it,
    // Delete takes every row, a run takes its items or its check finds them gone from disk: one
    // at a time, each removal cost as much as every cell read.
    void readListLosesItsRowsInOneStep() {
        Files files;
        constexpr int kFiles = 40;
        AccessibilityRecorder recorder;
        Form1 form;
        Open(form);
        FileListView& view = *form.frmElab()->lstVwFile();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
        const auto fillAndRead = [&] {
            for (int i = 0; i < kFiles; ++i) {
                form.files().add(Files::native(files.write(QStringLiteral("f%1.txt").arg(i), 3)));
            }
            QCOMPARE(view.topLevelItemCount(), kFiles);
            QAccessibleTableInterface* table = face->tableInterface();
            for (int row = 0; row < kFiles; ++row) {
                for (int column = 0; column < table->columnCount(); ++column) {
                    QVERIFY(!table->cellAt(row, column)->text(QAccessible::Name).isEmpty());
                }
            }
            recorder.clear();
        };
        const auto removalsHeard = [&] {
            return recorder.of(QAccessible::TableModelChanged, &view).size();
        };

        fillAndRead();
        view.clearAll();
        QCOMPARE(view.topLevelItemCount(), 0);
        QCOMPARE(removalsHeard(), 1);

        fillAndRead();
        view.selectAll();
        recorder.clear();
        view.deleteSelected();
        QCOMPARE(view.topLevelItemCount(), 0);
        QCOMPARE(removalsHeard(), 1);

        fillAndRead();
        QSignalSpy finished(&form, &Form1::runFinished);
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
        form.frmElab()->cmdCrypt()->click();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(form.files().count(), std::size_t{0});
        QCOMPARE(view.topLevelItemCount(), 0);
        QCOMPARE(removalsHeard(), 1);

        fillAndRead();
        for (int i = 0; i < kFiles; i += 2) {
            QVERIFY(QFile::remove(QDir(files.dir()).filePath(QStringLiteral("f%1.txt").arg(i))));
        }
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
        form.frmElab()->cmdCrypt()->click();
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(form.files().count(), std::size_t{0});
        QCOMPARE(view.topLevelItemCount(), 0);
        QCOMPARE(removalsHeard(), 1);
    }

    // Rows that leave in many stretches (Delete on scattered rows, a run's items) leave by a
    // refill of the view: the current row stays, or moves on as it would row by row, and the
    // selection stays where its rows do.
    void manyStretchesLeaveInTwoSteps() {
        Files files;
        constexpr int kFiles = 40;
        AccessibilityRecorder recorder;
        Form1 form;
        Open(form);
        FileListView& view = *form.frmElab()->lstVwFile();
        const auto fill = [&] {
            for (int i = 0; i < kFiles; ++i) {
                form.files().add(Files::native(files.write(QStringLiteral("f%1.txt").arg(i), 3)));
            }
            recorder.clear();
        };
        const auto shown = [&] {
            QStringList names;
            for (int row = 0; row < view.topLevelItemCount(); ++row) {
                names << view.topLevelItem(row)->text(1);
            }
            return names;
        };
        QStringList odd;
        std::vector<std::size_t> even;
        for (int i = 0; i < kFiles; i += 2) {
            odd << QStringLiteral("f%1.txt").arg(i + 1);
            even.push_back(static_cast<std::size_t>(i));
        }

        fill();
        view.setCurrentItem(view.topLevelItem(12));
        for (int row = 0; row < kFiles; row += 2) {
            view.topLevelItem(row)->setSelected(true);
        }
        recorder.clear();
        view.deleteSelected();
        QCOMPARE(shown(), odd);
        QCOMPARE(view.currentItem()->text(1), QStringLiteral("f11.txt"));
        QVERIFY(view.selectedItems().isEmpty());
        QVERIFY2(recorder.of(QAccessible::TableModelChanged, &view).size() <= 2,
                 qPrintable(Described(recorder.all())));

        view.clearAll();
        fill();
        view.setCurrentItem(view.topLevelItem(15));
        view.topLevelItem(13)->setSelected(true);
        view.topLevelItem(14)->setSelected(true);
        recorder.clear();
        // As a run does.
        view.holdLeftRows(true);
        form.files().removeSelected(even);
        QCOMPARE(view.topLevelItemCount(), kFiles);
        view.holdLeftRows(false);
        QCOMPARE(shown(), odd);
        QCOMPARE(view.currentItem()->text(1), QStringLiteral("f15.txt"));
        QStringList selected;
        for (const QTreeWidgetItem* item : view.selectedItems()) {
            selected << item->text(1);
        }
        selected.sort();
        QCOMPARE(selected, QStringList({"f13.txt", "f15.txt"}));
        QVERIFY2(recorder.of(QAccessible::TableModelChanged, &view).size() <= 2,
                 qPrintable(Described(recorder.all())));
    }

    // The folder chooser's rows are named by the folders' names; the depth shows as indentation.
    void folderChooserRowsNamedWithoutPadding() {
        Files files;
        const QString deep = files.folder(QStringLiteral("outer/inner"));
        files.folder(QStringLiteral("outer/inner/leaf"));
        const InFolder here(deep);
        AccessibilityRecorder recorder;
        std::string destination;
        FrmPath chooser(destination);
        auto* folders = chooser.findChild<QListWidget*>(QStringLiteral("Dir1"));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(folders);
        const QStringList names = ItemNames(list);
        QCOMPARE(names.mid(names.size() - 3),
                 (QStringList{QStringLiteral("outer"), QStringLiteral("inner"),
                              QStringLiteral("leaf")}));
        for (const QString& name : names) {
            QCOMPARE(name, name.trimmed());
        }
        // Drawn as it always was: the same list with the depth as blanks in the names looks alike
        // (here each row is one level deeper than the one above).
        QListWidget padded;
        padded.setFixedSize(folders->size());
        padded.setFont(folders->font());
        for (int row = 0; row < folders->count(); ++row) {
            const QListWidgetItem* item = folders->item(row);
            auto* copy = new QListWidgetItem(item->icon(), QString(row * 3, ' ') + item->text());
            copy->setFont(item->font());
            padded.addItem(copy);
        }
        padded.setCurrentRow(folders->currentRow());
        QCOMPARE(folders->viewport()->grab().toImage(), padded.viewport()->grab().toImage());
    }
};

QObject* NewAccessibilityTest() {
    return new AccessibilityTest;
}

}  // namespace tarvok::gui::test

#include "AccessibilityTest.moc"
