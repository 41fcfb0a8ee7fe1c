// The window without a mouse: keys go to the focused widget, Tab moves the focus, shortcuts and
// access keys reach the commands; and what a screen reader gets to read.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <set>

#include "GuiFixture.h"
#include "dialogs/AboutBox.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PasswordDialog.h"
#include "dialogs/SaveDialog.h"
#include "formats/PasswordRules.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"
#include "mainwindow/ProgressBand.h"
#include "runs/FileList.h"
#include "runs/Progress.h"
#include "widgets/FocusRing.h"
#include "widgets/HoverButton.h"
#include "widgets/StrengthMeter.h"

namespace tarvok::gui::test {

namespace {

QWidget* Focused() {
    return QApplication::focusWidget();
}

// A key as the user types it: to whatever has the focus.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = Focused();
    if (target == nullptr) {
        QFAIL("no widget has the focus");
    }
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// A dialog counts as active with its parent window; keys go to it only once it is the active
// window itself.
bool WaitUntilActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// What the window manager does when a dialog closes: the window beneath it is active again.
bool BackTo(QWidget* window) {
    window->activateWindow();
    return WaitUntilActive(window);
}

// Tab until `wanted` has the focus; false after more presses than the window has tab stops.
bool TabTo(const QWidget* wanted) {
    constexpr int kMorePressesThanTabStops = 30;
    for (int i = 0; i < kMorePressesThanTabStops && Focused() != wanted; ++i) {
        Press(Qt::Key_Tab);
    }
    return Focused() == wanted;
}

// The password dialog answered by typing: the password into the field that has the focus, again
// after Tab when the dialog asks twice, Alt+D for "Delete Source File after Elaboration" when
// asked, then Return.
FrmPWD::Script TypePassword(const QString& password, bool tickDeleteSource) {
    return [password, tickDeleteSource](FrmPWD& dialog) {
        QVERIFY(WaitUntilActive(&dialog));
        QCOMPARE(Focused()->objectName(), QStringLiteral("txtPwd"));
        QTest::keyClicks(Focused(), password);
        if (dialog.findChild<QLineEdit*>(QStringLiteral("txtRepeat"))->isVisible()) {
            Press(Qt::Key_Tab);
            QCOMPARE(Focused()->objectName(), QStringLiteral("txtRepeat"));
            QTest::keyClicks(Focused(), password);
        }
        if (tickDeleteSource) {
            auto* deleteSource = dialog.findChild<QCheckBox*>(QStringLiteral("chkDelFile"));
            QVERIFY(!deleteSource->isChecked());
            Press(Qt::Key_D, Qt::AltModifier);
            QTRY_VERIFY(deleteSource->isChecked());
        }
        Press(Qt::Key_Return);
    };
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool ListShows(const ExplorerList& list, const QStringList& names) {
    const QAbstractItemView& view = *list.currentView();
    QStringList shown;
    for (int row = 0; row < view.model()->rowCount(view.rootIndex()); ++row) {
        shown << view.model()->index(row, 0, view.rootIndex()).data().toString();
    }
    shown.sort();
    return shown == names;
}

QString AccessibleText(QWidget* widget, QAccessible::Text which) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QString() : face->text(which);
}

// Every widget Tab reaches from the current focus, in order, once round.
QList<QWidget*> TabChain() {
    QList<QWidget*> chain;
    for (int i = 0; i < 30 && Focused() != nullptr && !chain.contains(Focused()); ++i) {
        chain << Focused();
        Press(Qt::Key_Tab);
    }
    return chain;
}

// The focused widget lies whole inside the window, not cut off by a frame, and the focus ring
// goes round it.
bool ShownWhole(Form1& form, QWidget* focused) {
    const QRect place(focused->mapTo(&form, QPoint(0, 0)), focused->size());
    return form.rect().contains(place) && form.focusRing()->ringed() == focused &&
           form.focusRing()->ringRect() == place;
}

// A window ready for keys, showing `folder` in its explorer.
void Open(Form1& form) {
    QVERIFY(form.startUp(""));
    form.show();
    QVERIFY(WaitUntilActive(&form));
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        MessageBox::takeShown();
        TestSettings().clear();
    }

    // The whole way by keyboard: collect a file from the explorer, encrypt it, collect the
    // archive, decrypt it, save the log.
    void collectEncryptDecryptAndSaveTheLog() {
        Files files;
        const QString letter = files.write(QStringLiteral("letter.txt"), 70000);
        const QByteArray letterBytes = Files::read(letter);
        const QString archive = QDir(files.dir()).filePath(QStringLiteral("letter.tvk"));
        const InFolder here(files.dir());
        Form1 form;
        Open(form);
        ExplorerList& explorer = *form.frmExp()->expList();
        QTRY_VERIFY(ListShows(explorer, {QStringLiteral("letter.txt")}));

        // Return on the explorer's file adds it.
        QVERIFY(TabTo(explorer.currentView()));
        Press(Qt::Key_Home);
        Press(Qt::Key_Return);
        QCOMPARE(form.files().items(), std::vector<std::string>{Files::native(letter)});

        // EnCrypt by Tab and Return; the source goes, by the dialog's access key.
        QVERIFY(TabTo(form.frmElab()->cmdCrypt()));
        FrmPWD::setNextScript(TypePassword(QStringLiteral("secret1"), true));
        Press(Qt::Key_Return);
        QCOMPARE(FilesIn(files.dir()), QStringList{QStringLiteral("letter.tvk")});
        QCOMPARE(form.files().count(), std::size_t{0});
        QCOMPARE(form.focusWidget(), form.frmElab()->cmdCrypt());
        QVERIFY(BackTo(&form));

        // The archive, by Space this time, then DeCrypt by its access key.
        QTRY_VERIFY(ListShows(explorer, {QStringLiteral("letter.tvk")}));
        QVERIFY(TabTo(explorer.currentView()));
        Press(Qt::Key_Home);
        Press(Qt::Key_Space);
        QCOMPARE(form.files().items(), std::vector<std::string>{Files::native(archive)});
        QSignalSpy finished(&form, &Form1::runFinished);
        FrmPWD::setNextScript(TypePassword(QStringLiteral("secret1"), false));
        Press(Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(finished.size(), 1);
        const QString restored = QStringLiteral("[Decrypted]letter.txt");
        QCOMPARE(FilesIn(files.dir()), QStringList{restored});
        QCOMPARE(Files::read(QDir(files.dir()).filePath(restored)), letterBytes);
        QVERIFY(BackTo(&form));

        // Ctrl+S saves the log; the question to open it is answered No.
        const QString logFile = QDir(files.dir()).filePath(QStringLiteral("saved-log.txt"));
        SaveDialog::setNextFileName(logFile);
        Press(Qt::Key_S, Qt::ControlModifier);
        const QString saved = QString::fromUtf8(Files::read(logFile));
        const std::vector<std::string>& entries = form.frmElab()->lstLog()->entries();
        QVERIFY(entries.size() >= 4);
        for (const std::string& entry : entries) {
            QVERIFY2(saved.contains(QString::fromStdString(entry)), entry.c_str());
        }
        QVERIFY(saved.contains(QStringLiteral("letter.txt Encrypted in")));
        QVERIFY(saved.contains(QStringLiteral("letter.tvk Decrypted in")));
        const std::vector<Message> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(shown[0].text).contains(QStringLiteral("Log Saved")));
    }

    // EnCrypt with a generated passphrase, by keys: Alt+G fills both fields alike, still masked,
    // shows the phrase once with the focus on it, the meter rates it, and Return encrypts under
    // it; the archive then opens with the phrase typed as any password is.
    void generatedPassphraseEncryptsByKeys() {
        TestSettings().setValue(QStringLiteral("encrypt/format"), 2);
        Files files;
        const QString letter = files.write(QStringLiteral("letter.txt"), 5000);
        const QByteArray letterBytes = Files::read(letter);
        Form1 form;
        Open(form);
        AggiungiLstVw(form.files(), Files::native(letter));
        QString phrase;
        FrmPWD::setNextScript([&phrase](FrmPWD& dialog) {
            QVERIFY(WaitUntilActive(&dialog));
            auto* txtPwd = dialog.findChild<QLineEdit*>(QStringLiteral("txtPwd"));
            auto* txtRepeat = dialog.findChild<QLineEdit*>(QStringLiteral("txtRepeat"));
            auto* txtPhrase = dialog.findChild<QLineEdit*>(QStringLiteral("txtPhrase"));
            QVERIFY(!txtPhrase->isVisible());
            Press(Qt::Key_G, Qt::AltModifier);
            QTRY_VERIFY(txtPhrase->isVisible());
            phrase = txtPhrase->text();
            QCOMPARE(phrase.split(QLatin1Char(' ')).size(), 6);
            QCOMPARE(txtPwd->text(), phrase);
            QCOMPARE(txtRepeat->text(), phrase);
            for (const QLineEdit* field : {txtPwd, txtRepeat}) {
                QCOMPARE(field->echoMode(), QLineEdit::Password);
            }
            QCOMPARE(txtPhrase->echoMode(), QLineEdit::Normal);
            QVERIFY(txtPhrase->isReadOnly());
            QCOMPARE(Focused(), txtPhrase);
            // Shown whole, not scrolled: it is there to be copied onto paper.
            QVERIFY(txtPhrase->width() > txtPhrase->fontMetrics().horizontalAdvance(phrase));
            if (StrengthEstimatorBuiltIn()) {
                const QByteArray utf8 = phrase.toUtf8();
                const auto judged = JudgeRunPassword(SecretString(utf8.constData()),
                                                     RunKind::Encrypt, ArchiveFormat::Tvk2);
                auto* meter = dialog.findChild<StrengthMeter*>();
                QCOMPARE(meter->words(), QString::fromStdString(judged->text));
                QCOMPARE(meter->steps(), static_cast<int>(judged->level) + 1);
            }
            Press(Qt::Key_Return);
        });
        Press(Qt::Key_E, Qt::AltModifier);
        QVERIFY(MessageBox::takeShown().empty());
        const QString archive = QStringLiteral("letter.txt.tvk");
        QTRY_COMPARE(FilesIn(files.dir()), QStringList({QStringLiteral("letter.txt"), archive}));
        QVERIFY(form.files().count() == 0);
        QVERIFY(BackTo(&form));

        AggiungiLstVw(form.files(), Files::native(QDir(files.dir()).filePath(archive)));
        QSignalSpy finished(&form, &Form1::runFinished);
        FrmPWD::setNextScript(TypePassword(phrase, false));
        Press(Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(finished.size(), 1);
        const QString restored = QStringLiteral("[Decrypted]letter.txt");
        QCOMPARE(Files::read(QDir(files.dir()).filePath(restored)), letterBytes);
        // Neither the log nor the settings keep the phrase.
        for (const std::string& entry : form.frmElab()->lstLog()->entries()) {
            QVERIFY2(!QString::fromStdString(entry).contains(phrase), entry.c_str());
        }
        const QSettings settings = TestSettings();
        for (const QString& key : settings.allKeys()) {
            QVERIFY2(!settings.value(key).toString().contains(phrase), qPrintable(key));
        }
    }

    // Delete, the Menu key and Shift+F10 on the file list; Escape closes the menu again.
    void fileListKeys() {
        Files files;
        const QString a = files.write(QStringLiteral("a.txt"), 10);
        const QString b = files.write(QStringLiteral("b.txt"), 10);
        const QString c = files.write(QStringLiteral("c.txt"), 10);
        Form1 form;
        Open(form);
        for (const QString& path : {a, b, c}) {
            AggiungiLstVw(form.files(), Files::native(path));
        }
        FileListView& list = *form.frmElab()->lstVwFile();
        QVERIFY(TabTo(&list));
        Press(Qt::Key_Home);
        Press(Qt::Key_Down, Qt::ShiftModifier);
        Press(Qt::Key_Delete);
        QCOMPARE(form.files().items(), std::vector<std::string>{Files::native(c)});
        QVERIFY(list.selectedItems().isEmpty());

        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
            QVERIFY(TabTo(&list));
            Press(key, modifiers);
            QTRY_VERIFY(list.pop()->isVisible());
            // Under the current item, not wherever the mouse happens to be.
            const QRect item = list.visualItemRect(list.currentItem());
            QCOMPARE(list.pop()->pos(), list.viewport()->mapToGlobal(item.bottomLeft()));
            QTest::keyClick(list.pop(), Qt::Key_Escape);
            QTRY_VERIFY(!list.pop()->isVisible());
        }
        // The menu's Delete by keys alone; it opened on the current item, unselected after the
        // removal, and took that one.
        QVERIFY(TabTo(&list));
        Press(Qt::Key_Menu);
        QTRY_VERIFY(list.pop()->isVisible());
        QTest::keyClick(list.pop(), Qt::Key_Down);
        QTest::keyClick(list.pop(), Qt::Key_Return);
        QTRY_VERIFY(!list.pop()->isVisible());
        QCOMPARE(form.files().count(), std::size_t{0});
    }

    // Each toolbar command by its shortcut, which its tooltip names.
    void toolbarShortcuts() {
        Files files;
        Form1 form;
        Open(form);
        AggiungiLstVw(form.files(), Files::native(files.write(QStringLiteral("a.txt"), 10)));
        ExpToolBar& toolbar = *form.frmExp()->toolExp();
        ExplorerList& explorer = *form.frmExp()->expList();
        QVERIFY(TabTo(form.frmElab()->cmdCrypt()));

        for (int index : {1, 3, 4, 6, 7}) {
            QAction* button = toolbar.button(index);
            const QString keys = button->shortcut().toString(QKeySequence::NativeText);
            QVERIFY2(!keys.isEmpty(), qPrintable(button->objectName()));
            QVERIFY(button->toolTip().endsWith(QStringLiteral(" (") + keys + QLatin1Char(')')));
        }
        QVERIFY(toolbar.button(2)->toolTip().endsWith(QStringLiteral(" (Del)")));

        const std::int16_t before = explorer.ViewMode();
        Press(Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(explorer.ViewMode(), static_cast<std::int16_t>((before + 1) % 4));
        for (int mode = 1; mode <= 4; ++mode) {
            Press(Qt::Key_0 + mode, Qt::ControlModifier);
            QCOMPARE(explorer.ViewMode(), static_cast<std::int16_t>(mode));
        }

        Press(Qt::Key_F1);
        std::vector<Message> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), std::size_t{1});
        QVERIFY(shown[0].text.starts_with("Help is currently under development"));

        bool aboutShown = false;
        FrmAbout1::setNextScript([&](FrmAbout1& box) {
            aboutShown = true;
            QVERIFY(WaitUntilActive(&box));
            // Escape closes it, as every dialog.
            Press(Qt::Key_Escape);
            QVERIFY(!box.isVisible());
        });
        Press(Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(aboutShown);
        QVERIFY(BackTo(&form));

        QCOMPARE(form.files().count(), std::size_t{1});
        Press(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form.files().count(), std::size_t{0});
    }

    // Return presses the focused button of the window; Escape during a run is the stop button,
    // and outside a run does nothing.
    void returnPressesButtonsAndEscapeAborts() {
        Files files;
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 300000);
        Form1 form;
        Open(form);
        AggiungiLstVw(form.files(), Files::native(alpha));
        Press(Qt::Key_Escape);
        QVERIFY(!form.session().AbortRequested);

        bool pressed = false;
        connect(form.frmElab()->lstLog()->model(), &QAbstractItemModel::rowsInserted, &form, [&] {
            if (pressed || !form.frmElab()->lstLog()->entries().back().starts_with("Encrypting")) {
                return;
            }
            pressed = true;
            QVERIFY(BackTo(&form));
            // The folded explorer offers no tab stop; the stop button does.
            const QList<QWidget*> chain = TabChain();
            QVERIFY(chain.contains(form.frmElab()->band()->cmdStop()));
            for (QWidget* stop : chain) {
                QVERIFY(TabTo(stop));
                QVERIFY2(ShownWhole(form, stop), qPrintable(stop->objectName()));
            }
            Press(Qt::Key_Escape);
        });
        QVERIFY(TabTo(form.frmElab()->cmdCrypt()));
        FrmPWD::setNextScript(TypePassword(QStringLiteral("secret1"), false));
        Press(Qt::Key_Return);
        QVERIFY(pressed);
        const std::vector<std::string>& log = form.frmElab()->lstLog()->entries();
        QVERIFY(std::find(log.begin(), log.end(), "Aborted Procedure") != log.end());
        QCOMPARE(FilesIn(files.dir()), QStringList{QStringLiteral("alpha.txt")});
        QVERIFY(!form.session().AbortRequested);
        // The focus is back where the run started.
        QCOMPARE(form.focusWidget(), form.frmElab()->cmdCrypt());
    }

    // Every tab stop lies in view and carries the focus ring; outside a run the stop button,
    // below the window's edge, is none.
    void everyTabStopIsInViewAndShowsItsFocus() {
        Files files;
        const InFolder here(files.dir());
        Form1 form;
        Open(form);
        AggiungiLstVw(form.files(), Files::native(files.write(QStringLiteral("a.txt"), 10)));
        const QList<QWidget*> chain = TabChain();
        QVERIFY(chain.size() >= 5);
        QVERIFY(!chain.contains(form.frmElab()->band()->cmdStop()));
        for (QWidget* stop : chain) {
            QVERIFY(TabTo(stop));
            QVERIFY2(ShownWhole(form, stop), qPrintable(stop->objectName()));
        }
    }

    // What a screen reader gets: a name for every control that takes the focus, the toolbar's
    // picture buttons named by their tooltips, the bar's value and the estimate's text.
    void screenReaderNames() {
        Form1 form;
        Open(form);
        for (QWidget* widget : form.findChildren<QWidget*>()) {
            if ((widget->focusPolicy() & Qt::TabFocus) == 0 &&
                widget != form.frmElab()->band()->cmdStop()) {
                continue;
            }
            QVERIFY2(!AccessibleText(widget, QAccessible::Name).isEmpty(),
                     qPrintable(widget->metaObject()->className() + QStringLiteral(" ") +
                                widget->objectName()));
            QVERIFY2(!widget->accessibleDescription().isEmpty(), qPrintable(widget->objectName()));
        }
        ExpToolBar& toolbar = *form.frmExp()->toolExp();
        for (int index : {1, 2, 3, 4, 6, 7}) {
            QWidget* button = toolbar.widgetForAction(toolbar.button(index));
            QVERIFY(!AccessibleText(button, QAccessible::Name).isEmpty());
            QVERIFY(button->toolTip().startsWith(AccessibleText(button, QAccessible::Name)));
        }
        QCOMPARE(AccessibleText(form.frmElab()->cmdCrypt(), QAccessible::Name),
                 QStringLiteral("EnCrypt"));

        ProgressBand& band = *form.frmElab()->band();
        TickView tick;
        tick.percent = 42;
        tick.status = EstimateText(42, 30);
        band.showTick(tick);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(band.barra());
        QVERIFY(bar->valueInterface() != nullptr);
        QCOMPARE(bar->valueInterface()->currentValue().toInt(), 42);
        QVERIFY(!bar->text(QAccessible::Name).isEmpty());
        QCOMPARE(AccessibleText(band.lblStatus(), QAccessible::Name),
                 QString::fromStdString(tick.status));
    }
};

QObject* NewKeyboardTest() {
    return new KeyboardTest;
}

}  // namespace tarvok::gui::test

#include "KeyboardTest.moc"
