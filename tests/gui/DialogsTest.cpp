// The password and options dialog and the folder chooser, played through their test scripts.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "GuiFixture.h"
#include "common/Passphrase.h"
#include "common/PassphraseWords.h"
#include "dialogs/AboutBox.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/KeyfilePicker.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PasswordDialog.h"
#include "dialogs/SaveDialog.h"
#include "widgets/ScreenFit.h"
#include "widgets/ShownPassphrase.h"
#include "widgets/StrengthMeter.h"

namespace tarvok::gui::test {

namespace {

// Looks a descendant up by type and object name; findChild searches the whole tree below parent,
// not just direct children. A missing name stops the whole test run through qFatal with the name
// in the output, so the scripts below can dereference the result at once instead of failing later
// on a null pointer.
template <typename T>
T* Child(QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QLatin1String(name));
    if (child == nullptr) {
        qFatal("no child %s", name);
    }
    return child;
}

// The control Tab moves to from this one.
QWidget* NextTabStop(QWidget* from) {
    // Follows the focus chain from the widget, skipping any widget whose policy lacks the Tab bit
    // or that is hidden, the way Tab itself chooses. If no other widget qualifies, the loop comes
    // back round and returns from itself.
    QWidget* next = from->nextInFocusChain();
    while (next != from && ((next->focusPolicy() & Qt::TabFocus) == 0 || !next->isVisible())) {
        next = next->nextInFocusChain();
    }
    return next;
}

// A path under the test's folder; "" is the folder itself.
QString Under(const Files& files, const QString& relative) {
    // cleanPath drops the trailing separator, so an empty relative path gives the cleaned test
    // folder itself, and "a/b1" gives that folder followed by "/a/b1". The folder chooser's
    // currentFolder and highlightedFolder are compared against these cleaned forms.
    return QDir::cleanPath(files.dir() + QLatin1Char('/') + relative);
}

// Qt scales every window alike, so a screen at a scale is, in the windows' own pixels, a smaller
// screen at scale 1.
QRect AvailableAt(const QSize& screen, double scale) {
    // Worked example: 1366x768 at scale 1.5 is 910.67x512 in window pixels, which toSize rounds to
    // 911x512. At scale 2.0 the same screen becomes 683x384.
    return {QPoint(0, 0), (QSizeF(screen) / scale).toSize()};
}

// The window's frame, title bar and borders included, on the screen.
QRect FrameOf(const QWidget& window) {
    // For a top-level widget, pos() is the top-left of its frame, while size() excludes the frame.
    // Growing the size by the margins FrameMarginsOf reports therefore gives the whole frame
    // rectangle.
    return {window.pos(), window.size().grownBy(FrameMarginsOf(window))};
}

// The button is shown whole: inside its window and clipped by none of its parents.
bool ShownWhole(const QAbstractButton& button) {
    // The test has three parts. The button must be visible. Its rectangle, mapped into window
    // coordinates, must lie inside the window. Its visible region must equal its full rectangle,
    // which fails when an ancestor such as a scroll area viewport cuts part of it off.
    const QWidget& window = *button.window();
    const QRect inWindow(button.mapTo(&window, QPoint(0, 0)), button.size());
    return button.isVisible() && window.rect().contains(inWindow) &&
           button.visibleRegion() == QRegion(button.rect());
}

// These six Cyrillic characters reach the dialogs as a UTF-8 string. The tests use them as a
// password outside the 1.0 code page: it is refused only where the run will write 1.0 files.
const QString kCyrillicPassword = QString::fromUtf8("\u043f\u0430\u0440\u043e\u043b\u044c");

}  // namespace

// QTest runs every private slot as a test function. A slot named X_data supplies the rows for X,
// and init runs before each function and before each of its data rows.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Drains any messages that earlier tests left recorded and discards them. Each test's own
        // takeShown then sees only the boxes it caused, so its size checks start from zero.
        MessageBox::takeShown();
        // The test program keeps its settings in a folder of its own; each test starts afresh.
        TestSettings().clear();
    }

    void passwordRules_data() {
        // An empty refusal means the password must be accepted. A non-empty one is text the single
        // warning box must contain. The rows check the edges at 5, 6, 255 and 256 characters, show
        // that blanks count as characters, and test one password outside the code page.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        const QString none;
        QTest::newRow("5 characters") << "12345"
                                      << "At least 6 characters in the password";
        QTest::newRow("6 characters") << "123456" << none;
        QTest::newRow("6 blanks") << "      " << none;
        QTest::newRow("255 characters") << QString(255, QLatin1Char('x')) << none;
        QTest::newRow("256 characters")
            << QString(256, QLatin1Char('x')) << "At most 255 characters in the password";
        QTest::newRow("Western European") << QString::fromUtf8("pässwörd€") << none;
        QTest::newRow("outside the code page")
            << QString::fromUtf8("\u5bc6\u7801\u5bc6\u7801\u5bc6\u7801") << "code page";
    }
    void passwordRules() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        Options options;
        bool stayedOpen = false;
        QString textAfter;
        // The script runs inside ask while the dialog is open. Reading isVisible and the field's
        // text right after answer shows whether that attempt closed the dialog or left it waiting
        // with the typed text still in place.
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            FrmPWD::answer(typed, true)(dialog);
            stayedOpen = dialog.isVisible();
            textAfter = Child<QLineEdit>(dialog, "txtPwd")->text();
        });
        // ask returns true only when the dialog was confirmed. A refused attempt leaves the dialog
        // open, so the script's end is what closes it in the refused rows.
        const bool confirmed = FrmPWD::ask(nullptr, options);
        const std::vector<Message> shown = MessageBox::takeShown();
        if (refusal.isEmpty()) {
            QVERIFY(confirmed);
            QVERIFY(!stayedOpen);
            // typed() holds the password as bytes. Decoding them as UTF-8 and comparing with the
            // typed QString checks that non-ASCII rows, such as the Western European one, are
            // stored as UTF-8.
            QCOMPARE(QString::fromUtf8(options.Password.typed().data(),
                                       static_cast<qsizetype>(options.Password.typed().size())),
                     typed);
            QVERIFY(shown.empty());
        } else {
            // Refused: the box names the rule, the dialog stays open with the text in place.
            QVERIFY(!confirmed);
            QVERIFY(stayedOpen);
            QCOMPARE(textAfter, typed);
            QCOMPARE(shown.size(), std::size_t{1});
            QVERIFY(QString::fromStdString(shown[0].text).contains(refusal));
            QVERIFY(shown[0].icon == MessageIcon::Exclamation);
            QCOMPARE(shown[0].title, std::string("Tarvok"));
            // A refusal must not leave a partial password behind in the options.
            QVERIFY(options.Password.empty());
        }
    }

    void cancelOrCloseLeavesNoPassword_data() {
        // The how column picks the way the dialog is left: 0 is the Cancel button, 1 is closing
        // the window as the title bar does, and 2 is the Escape key.
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("title bar close") << 1;
        QTest::newRow("Escape key") << 2;
    }
    void cancelOrCloseLeavesNoPassword() {
        QFETCH(int, how);
        Options options;
        // Both fields start with values the script contradicts. The password is typed over, and
        // the delete option is unticked inside the dialog. If leaving without OK applied the
        // dialog's state, DeleteSource would come back false.
        options.Password = "password of an earlier run";
        options.DeleteSource = true;
        FrmPWD::setNextScript([how](FrmPWD& dialog) {
            Child<QLineEdit>(dialog, "txtPwd")->setText(QStringLiteral("goodpassword"));
            Child<QCheckBox>(dialog, "chkDelFile")->setChecked(false);
            if (how == 0) {
                Child<QPushButton>(dialog, "CancelButton")->click();
            }
            if (how == 1) {
                dialog.close();
            }
            if (how == 2) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
        });
        // All three ways of leaving must return false and empty the earlier password, not keep it.
        QVERIFY(!FrmPWD::ask(nullptr, options));
        QVERIFY(options.Password.empty());
        QVERIFY(options.DeleteSource);  // only OK changes the options
    }

    void maskTextShowsHashesOrPlainText() {
        Options options;
        FrmPWD::setNextScript([](FrmPWD& dialog) {
            auto* txtPwd = Child<QLineEdit>(dialog, "txtPwd");
            auto* chk = Child<QCheckBox>(dialog, "chk");
            // The password field starts masked, and the dialog's style reports '#' as the masking
            // character for this field.
            QVERIFY(chk->isChecked());
            QCOMPARE(txtPwd->echoMode(), QLineEdit::Password);
            QCOMPARE(
                txtPwd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, txtPwd),
                int('#'));
            // hasFocus is true only while the window is active. focusWidget also accepts the case
            // where the field will get the focus once the window becomes active.
            QVERIFY(txtPwd->hasFocus() || dialog.focusWidget() == txtPwd);
            txtPwd->setText(QStringLiteral("abcdef"));
            chk->setChecked(false);
            QCOMPARE(txtPwd->echoMode(), QLineEdit::Normal);
            QCOMPARE(txtPwd->displayText(), QStringLiteral("abcdef"));
            // Masking again must only change the echo mode. The text typed while it was shown
            // stays as it was.
            chk->setChecked(true);
            QCOMPARE(txtPwd->echoMode(), QLineEdit::Password);
            QCOMPARE(txtPwd->text(), QStringLiteral("abcdef"));
        });
        FrmPWD::ask(nullptr, options);
    }

    // A run that writes files only that password opens asks for it twice while it is masked;
    // DeCrypt, or a password shown as typed, asks once.
    void maskedPasswordIsAskedTwice_data() {
        // masked is the state set on "Mask text" before answering. asked says whether the repeat
        // field should be visible. repeated is what is typed there, and accepted is the expected
        // result of ask. Worked row: "encrypt, unmasked" types nothing in the repeat field, yet it
        // is accepted because that field is never asked.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("accepted");
        // Run kinds travel through the data columns as ints and are cast back to RunKind in the
        // test function.
        const auto encrypt = static_cast<int>(RunKind::Encrypt);
        const auto upgrade = static_cast<int>(RunKind::Upgrade);
        const auto decrypt = static_cast<int>(RunKind::Decrypt);
        QTest::newRow("encrypt, same") << encrypt << true << "secret1" << true << true;
        QTest::newRow("encrypt, typo") << encrypt << true << "secret!" << true << false;
        QTest::newRow("encrypt, repeat empty") << encrypt << true << "" << true << false;
        QTest::newRow("encrypt, unmasked") << encrypt << false << "" << false << true;
        QTest::newRow("upgrade, typo") << upgrade << true << "Secret1" << true << false;
        QTest::newRow("upgrade, same") << upgrade << true << "secret1" << true << true;
        QTest::newRow("decrypt") << decrypt << true << "" << false << true;
    }
    void maskedPasswordIsAskedTwice() {
        QFETCH(int, kind);
        QFETCH(bool, masked);
        QFETCH(QString, repeated);
        QFETCH(bool, asked);
        QFETCH(bool, accepted);
        Options options;
        options.Password = "password of an earlier run";
        // These start at the opposite of the expected values, so the checks after ask fail if the
        // script never ran.
        bool repeatShown = !asked;
        bool stayedOpen = !accepted;
        QWidget* focusAfter = nullptr;
        QLineEdit* txtRepeat = nullptr;
        QStringList textsAfter;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            Child<QCheckBox>(dialog, "chk")->setChecked(masked);
            txtRepeat = Child<QLineEdit>(dialog, "txtRepeat");
            repeatShown = txtRepeat->isVisible();
            QCOMPARE(Child<QLabel>(dialog, "lblRepeat")->isVisible(), repeatShown);
            // The three-argument answer fills the password field and the repeat field with
            // separate texts before confirming.
            FrmPWD::answer(QStringLiteral("secret1"), repeated, true)(dialog);
            stayedOpen = dialog.isVisible();
            focusAfter = dialog.focusWidget();
            textsAfter = {Child<QLineEdit>(dialog, "txtPwd")->text(), txtRepeat->text()};
        });
        // The dialog's outcome for this kind of run must match the row's accepted column.
        QCOMPARE(FrmPWD::ask(nullptr, options, static_cast<RunKind>(kind)), accepted);
        const std::vector<Message> shown = MessageBox::takeShown();
        QCOMPARE(repeatShown, asked);
        QCOMPARE(stayedOpen, !accepted);
        if (accepted) {
            QCOMPARE(std::string(options.Password.typed().data(), options.Password.typed().size()), "secret1");
            QVERIFY(shown.empty());
            // Neither field keeps the secret once the dialog is done with it.
            QCOMPARE(textsAfter, QStringList({QString(), QString()}));
        } else {
            QCOMPARE(shown.size(), std::size_t{1});
            QCOMPARE(shown[0].text, std::string("The two passwords are not the same"));
            QVERIFY(shown[0].icon == MessageIcon::Exclamation);
            QVERIFY(shown[0].buttons == MessageButtons::Ok);
            QVERIFY(options.Password.empty());
            // Nothing typed is lost; the focus waits in the field to type again.
            QCOMPARE(textsAfter, QStringList({QStringLiteral("secret1"), repeated}));
            // On a mismatch, the focus goes to the repeat field, so the user can type the second
            // copy again straight away.
            QCOMPARE(focusAfter, txtRepeat);
        }
    }

    // The second field sits under the first, masked with "#", next in the tab order, named for a
    // screen reader, and gone (with its text) while the password is shown.
    void repeatFieldFollowsThePasswordField() {
        Options options;
        FrmPWD::setNextScript([](FrmPWD& dialog) {
            auto* txtPwd = Child<QLineEdit>(dialog, "txtPwd");
            auto* txtRepeat = Child<QLineEdit>(dialog, "txtRepeat");
            auto* chk = Child<QCheckBox>(dialog, "chk");
            // In the tab order, the repeat field comes straight after the password field, and the
            // "Mask text" check box comes straight after the repeat field.
            QCOMPARE(NextTabStop(txtPwd), txtRepeat);
            QCOMPARE(NextTabStop(txtRepeat), chk);
            // Geometry is compared in the shared parent's coordinates. The repeat field's top lies
            // below the password field's bottom, and its bottom lies above the check box.
            QVERIFY(txtRepeat->geometry().top() > txtPwd->geometry().bottom());
            QVERIFY(txtRepeat->geometry().bottom() < chk->geometry().top());
            QCOMPARE(txtRepeat->echoMode(), QLineEdit::Password);
            QCOMPARE(txtRepeat->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                   txtRepeat),
                     int('#'));
            QCOMPARE(txtRepeat->accessibleName(), QStringLiteral("Repeat Password"));
            QVERIFY(!txtRepeat->accessibleDescription().isEmpty());
            // The label's buddy is the field, so the label's access key moves the focus into the
            // repeat field.
            QCOMPARE(Child<QLabel>(dialog, "lblRepeat")->buddy(), txtRepeat);
            txtRepeat->setText(QStringLiteral("secret1"));
            chk->setChecked(false);
            // Unticking "Mask text" hides the repeat field and also clears it. The check after
            // re-ticking therefore only needs visibility.
            QVERIFY(!txtRepeat->isVisible());
            QVERIFY(txtRepeat->text().isEmpty());
            chk->setChecked(true);
            QVERIFY(txtRepeat->isVisible());
        });
        FrmPWD::ask(nullptr, options);
    }

    // The layout is fixed: whatever the run shows, every control gets the room it asks for.
    void everyKindOfRunFitsItsControls() {
        // Each kind opens its own dialog through ask with fresh options. The script checks the
        // layout and then ends without answering.
        for (const RunKind kind :
             {RunKind::Encrypt, RunKind::Upgrade, RunKind::Decrypt, RunKind::Verify}) {
            Options options;
            FrmPWD::setNextScript([](FrmPWD& dialog) {
                // Lets the pending layout and show events run, so the geometry read below is the
                // final one.
                QCoreApplication::processEvents();
                for (QWidget* widget : dialog.findChildren<QWidget*>()) {
                    auto* label = qobject_cast<QLabel*>(widget);
                    // A note wraps and Qt's own parts size themselves; the rest must not be
                    // squeezed.
                    if (!widget->isVisible() || (label != nullptr && label->wordWrap()) ||
                        widget->objectName().startsWith(QLatin1String("qt_"))) {
                        continue;
                    }
                    // Two checks for each remaining widget: it is no smaller than its minimum size
                    // hint in either direction, and its rectangle, mapped into the dialog, lies
                    // inside the dialog. The failure message names the offending widget.
                    const QSize wanted = widget->minimumSizeHint();
                    QVERIFY2(
                        widget->width() >= wanted.width() && widget->height() >= wanted.height(),
                        qPrintable(widget->objectName()));
                    const QRect inDialog(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
                    QVERIFY2(dialog.rect().contains(inDialog), qPrintable(widget->objectName()));
                }
            });
            FrmPWD::ask(nullptr, options, kind);
        }
    }

    // The options come back as the last OK confirmed them.
    void reopeningShowsConfirmedOptions() {
        Options options;
        bool overShown = true;
        bool deleteShown = true;
        // Each call opens the dialog once. The script records which overwrite and delete options
        // were checked at opening, sets the requested ones, and confirms. The next call's recorded
        // values therefore show what the previous OK stored.
        auto confirm = [&](bool over, bool del) {
            FrmPWD::setNextScript([&, over, del](FrmPWD& dialog) {
                overShown = Child<QRadioButton>(dialog, "optOver")->isChecked();
                deleteShown = Child<QCheckBox>(dialog, "chkDelFile")->isChecked();
                QCOMPARE(Child<QRadioButton>(dialog, "optNoOver")->isChecked(), !overShown);
                Child<QRadioButton>(dialog, over ? "optOver" : "optNoOver")->setChecked(true);
                Child<QCheckBox>(dialog, "chkDelFile")->setChecked(del);
                FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
            });
            QVERIFY(FrmPWD::ask(nullptr, options));
        };
        confirm(true, true);
        // Trace of the calls: the first opening shows off and off, then confirms on and on. The
        // second opening shows on and on, then confirms off and off. The third shows off and off
        // again.
        QVERIFY(!overShown);  // the program starts with both off
        QVERIFY(!deleteShown);
        QVERIFY(options.OverwriteExisting);
        QVERIFY(options.DeleteSource);
        confirm(false, false);
        QVERIFY(overShown);
        QVERIFY(deleteShown);
        QVERIFY(!options.OverwriteExisting);
        QVERIFY(!options.DeleteSource);
        confirm(false, true);
        QVERIFY(!overShown);
        QVERIFY(!deleteShown);
    }

    void destinationFolderFollowsTheFolderOptions() {
        Files files;
        const QString target = files.folder(QStringLiteral("out"));
        Options options;
        options.DestinationFolder = "/chosen/in/an/earlier/opening";
        // "unset" is never a valid folder. Seeing the empty string afterwards proves the script
        // ran and that the dialog opened with the earlier folder cleared, because optDiffPath is
        // the option checked at opening.
        std::string atOpening = "unset";
        std::string afterChoose;
        std::string afterSameFolder;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            atOpening = options.DestinationFolder;
            auto* cmdFolder = Child<QToolButton>(dialog, "cmdFolder");
            QVERIFY(!cmdFolder->isVisible());
            QVERIFY(Child<QRadioButton>(dialog, "optDiffPath")->isChecked());
            // Choosing the unique-folder option reveals the folder button. The queued FrmPath
            // script then answers the chooser that the button opens, inside this dialog's own
            // script.
            Child<QRadioButton>(dialog, "optUniquePath")->click();
            QVERIFY(cmdFolder->isVisible());
            FrmPath::setNextScript(FrmPath::choose(target));
            cmdFolder->click();
            // Sampled straight after the chooser closes: the chosen folder is already in the
            // options, in the form that Files::native gives.
            afterChoose = options.DestinationFolder;
            // Going back to optDiffPath hides the button again and clears the folder, so the OK
            // that follows confirms an empty destination.
            Child<QRadioButton>(dialog, "optDiffPath")->click();
            QVERIFY(!cmdFolder->isVisible());
            afterSameFolder = options.DestinationFolder;
            FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
        });
        QVERIFY(FrmPWD::ask(nullptr, options));
        QCOMPARE(atOpening, std::string());
        QCOMPARE(afterChoose, Files::native(target));
        QCOMPARE(afterSameFolder, std::string());
        QVERIFY(options.DestinationFolder.empty());
    }

    // Compatible at first; the format confirmed with OK comes back at the next opening (and
    // after a restart, since it is in the settings), one left by Cancel does not.
    void formatChoiceIsRememberedOnlyByOk() {
        Options options;
        QString shown;  // the option checked when the dialog opened
        // Each call records which format option the dialog opened with, clicks the one given, and
        // then confirms (ok true) or leaves without confirming (ok false). ask must return that
        // same choice.
        auto open = [&](const char* choose, bool ok) {
            FrmPWD::setNextScript([&, choose, ok](FrmPWD& dialog) {
                QVERIFY(Child<QWidget>(dialog, "FrameFormat")->isVisible());
                QVERIFY(!Child<QLabel>(dialog, "lblFormatNote")->text().isEmpty());
                const bool strong = Child<QRadioButton>(dialog, "optStrong")->isChecked();
                QCOMPARE(Child<QRadioButton>(dialog, "optCompatible")->isChecked(), !strong);
                shown = strong ? QStringLiteral("optStrong") : QStringLiteral("optCompatible");
                Child<QRadioButton>(dialog, choose)->click();
                FrmPWD::answer(QStringLiteral("secret1"), ok)(dialog);
            });
            QCOMPARE(FrmPWD::ask(nullptr, options), ok);
        };
        // Trace of the four openings. Strong with OK gives Tvk2 and setting 2. Compatible with
        // Cancel leaves Tvk2, so the third opening still shows Strong. Compatible with OK gives
        // Tvk1. Strong with Cancel leaves setting 1.
        open("optStrong", true);
        QCOMPARE(shown, QStringLiteral("optCompatible"));
        QVERIFY(options.format == ArchiveFormat::Tvk2);
        QCOMPARE(TestSettings().value(QStringLiteral("encrypt/format")).toInt(), 2);
        open("optCompatible", false);
        QCOMPARE(shown, QStringLiteral("optStrong"));
        QVERIFY(options.format == ArchiveFormat::Tvk2);
        open("optCompatible", true);
        QCOMPARE(shown, QStringLiteral("optStrong"));
        QVERIFY(options.format == ArchiveFormat::Tvk1);
        open("optStrong", false);
        QCOMPARE(shown, QStringLiteral("optCompatible"));
        QCOMPARE(TestSettings().value(QStringLiteral("encrypt/format")).toInt(), 1);
    }

    // Tab and Shift+Tab enter each group of options at its checked one, so that Space there
    // keeps the choice; the arrows still move within the group.
    void tabEntersOptionGroupsAtTheCheckedOne() {
        // A stored format of 2 makes the dialog open with Strong checked, and OverwriteExisting
        // false checks optNoOver. The expected tab stops below depend on both.
        TestSettings().setValue(QStringLiteral("encrypt/format"), 2);
        Options options;
        options.OverwriteExisting = false;
        QStringList stops;
        QStringList back;
        bool strongKept = false;
        QString arrowedTo;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            // Key clicks go to the application's focus widget, which follows the active window.
            // Waiting until the dialog is active makes the first Tab count.
            QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
            const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            };
            // Each of the eight Tabs starts from wherever the previous one left the focus. The
            // expected list enters each radio group at its checked button: optNoOver, optDiffPath
            // and optStrong.
            for (int i = 0; i < 8; ++i) {
                press(Qt::Key_Tab);
                stops << QApplication::focusWidget()->objectName();
            }
            // Backs up to chkDelFile, the last stop recorded. One more Shift+Tab then enters the
            // format group from below, where it must land on the checked optStrong.
            while (QApplication::focusWidget()->objectName() != QLatin1String("chkDelFile")) {
                press(Qt::Key_Backtab);
            }
            press(Qt::Key_Backtab);
            back << QApplication::focusWidget()->objectName();
            // Space on the radio button that is already checked must leave Strong checked. An
            // arrow then still moves within the group, to optCompatible.
            press(Qt::Key_Space);
            strongKept = Child<QRadioButton>(dialog, "optStrong")->isChecked();
            press(Qt::Key_Up);
            arrowedTo = QApplication::focusWidget()->objectName();
            // Leaves without confirming. The checks run after ask returns.
            dialog.reject();
        });
        FrmPWD::ask(nullptr, options);
        QCOMPARE(stops.mid(0, 8),
                 (QStringList{"txtRepeat", "chk", "cmdGenerate", "chkKeyfiles", "optNoOver",
                              "optDiffPath", "optStrong", "chkDelFile"}));
        QCOMPARE(back, QStringList{"optStrong"});
        QVERIFY(strongKept);
        QCOMPARE(arrowedTo, QStringLiteral("optCompatible"));
    }

    void decryptingOffersNoFormat() {
        // Even with Strong stored, a decrypting run hides the format frame. options.format keeps
        // its default Tvk1, and the stored setting stays 2.
        TestSettings().setValue(QStringLiteral("encrypt/format"), 2);
        Options options;
        bool frameShown = true;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            frameShown = Child<QWidget>(dialog, "FrameFormat")->isVisible();
            FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
        });
        QVERIFY(FrmPWD::ask(nullptr, options, RunKind::Decrypt));
        QVERIFY(!frameShown);
        QVERIFY(options.format == ArchiveFormat::Tvk1);  // untouched: files tell their own format
        QCOMPARE(TestSettings().value(QStringLiteral("encrypt/format")).toInt(), 2);
    }

    // An upgrade asks the password once (in any script: it writes Tarvok 2), offers the folder
    // and overwrite options, says what will happen, and leaves deletion and format alone.
    void upgradeOffersFolderAndOverwriteOnly() {
        Options options;
        // DeleteSource starts true, and the script unticks the delete box anyway. It comes back
        // true because an upgrade does not apply that box. Clicking optOver, by contrast, does
        // reach OverwriteExisting.
        options.DeleteSource = true;
        QString title;
        QString note;
        bool deleteShown = true;
        bool formatShown = true;
        bool folderShown = false;
        bool overwriteShown = false;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            title = dialog.windowTitle();
            note = Child<QLabel>(dialog, "lblUpgradeNote")->text();
            deleteShown = Child<QWidget>(dialog, "chkDelFile")->isVisible();
            formatShown = Child<QWidget>(dialog, "FrameFormat")->isVisible();
            folderShown = Child<QWidget>(dialog, "Frame1")->isVisible();
            overwriteShown = Child<QWidget>(dialog, "Frame2")->isVisible();
            Child<QRadioButton>(dialog, "optOver")->click();
            Child<QCheckBox>(dialog, "chkDelFile")->setChecked(false);
            // A password outside the 1.0 code page is accepted here with no warning box, because
            // an upgrade writes Tarvok 2.
            FrmPWD::answer(kCyrillicPassword, true)(dialog);
        });
        QVERIFY(FrmPWD::ask(nullptr, options, RunKind::Upgrade));
        QVERIFY(MessageBox::takeShown().empty());
        QCOMPARE(title, QStringLiteral("Upgrade to Tarvok 2"));
        QVERIFY2(note.contains(QStringLiteral("read back and checked")), qPrintable(note));
        QVERIFY(!deleteShown);
        QVERIFY(!formatShown);
        QVERIFY(folderShown);
        QVERIFY(overwriteShown);
        QCOMPARE(QString::fromUtf8(options.Password.typed().data(),
                                   static_cast<qsizetype>(options.Password.typed().size())),
                 kCyrillicPassword);
        QVERIFY(options.OverwriteExisting);
        QVERIFY(options.DeleteSource);  // the next EnCrypt or DeCrypt still finds its choice
        QVERIFY(options.format == ArchiveFormat::Tvk1);
        // The upgrade writes no format setting, so a later encrypting run still opens with its own
        // remembered choice.
        QVERIFY(!TestSettings().contains(QStringLiteral("encrypt/format")));
    }

    // The strength meter belongs to the runs that write Tarvok 2 files; it sits under the
    // password field, follows the typing, and a weak password is still accepted.
    void strengthMeterForTarvok2Only_data() {
        QTest::addColumn<int>("kind");
        // An empty format means no format option is clicked, which is the case for the runs that
        // show no format choice.
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("shown");
        const auto encrypt = static_cast<int>(RunKind::Encrypt);
        QTest::newRow("encrypting, Strong") << encrypt << "optStrong" << true;
        QTest::newRow("encrypting, Compatible") << encrypt << "optCompatible" << false;
        QTest::newRow("upgrading") << static_cast<int>(RunKind::Upgrade) << QString() << true;
        QTest::newRow("decrypting") << static_cast<int>(RunKind::Decrypt) << QString() << false;
    }
    void strengthMeterForTarvok2Only() {
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(bool, shown);
        // A build without the estimator shows no meter at all.
        shown = shown && StrengthEstimatorBuiltIn();
        Options options;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            auto* meter = Child<StrengthMeter>(dialog, "strengthMeter");
            auto* txtPwd = Child<QLineEdit>(dialog, "txtPwd");
            if (!format.isEmpty()) {
                Child<QRadioButton>(dialog, qPrintable(format))->click();
            }
            QCOMPARE(meter->isVisible(), shown);
            // Where the meter is hidden, the script just confirms a plain password and returns.
            // The return leaves the script, not the test, and ask is still checked for true below.
            if (!shown) {
                FrmPWD::answer(QStringLiteral("password"), true)(dialog);
                return;
            }
            QVERIFY(meter->geometry().top() > txtPwd->geometry().bottom());
            // A thin bar, not a box of a text field's height.
            QVERIFY(Child<QWidget>(dialog, "barStrength")->height() <= txtPwd->height() / 2);
            // The meter takes no tab stop, so Tab still goes from the password field straight to
            // the repeat field.
            QCOMPARE(NextTabStop(txtPwd), Child<QWidget>(dialog, "txtRepeat"));
            QCOMPARE(meter->steps(), 0);
            struct Typed {
                QString text;
                int steps;
                QString level;
            };
            // Two typings, each starting from an empty field. "password" must give 1 step and
            // words starting "Weak: ". The four-word phrase must give 4 steps and "Strong: ". Both
            // descriptions mention Argon2id and never contain the typed text, and the bar's
            // accessible description repeats the words.
            for (const Typed& typed :
                 {Typed{QStringLiteral("password"), 1, QStringLiteral("Weak: ")},
                  Typed{QStringLiteral("correct horse battery staple"), 4,
                        QStringLiteral("Strong: ")}}) {
                QTest::keyClicks(txtPwd, typed.text);
                QCOMPARE(meter->steps(), typed.steps);
                QVERIFY2(meter->words().startsWith(typed.level), qPrintable(meter->words()));
                QVERIFY(meter->words().contains(QStringLiteral("Argon2id")));
                QVERIFY(!meter->words().contains(typed.text));
                const auto* bar = Child<QWidget>(dialog, "barStrength");
                QCOMPARE(bar->accessibleDescription(), meter->words());
                QCOMPARE(bar->accessibleName(), QStringLiteral("Password strength"));
                // Clearing the field must bring the meter back to 0 steps before the next typing.
                txtPwd->clear();
                QCOMPARE(meter->steps(), 0);
            }
            // Weak is the user's choice to make.
            FrmPWD::answer(QStringLiteral("password"), true)(dialog);
        });
        QVERIFY(FrmPWD::ask(nullptr, options, static_cast<RunKind>(kind)));
        QVERIFY(MessageBox::takeShown().empty());
    }

    // Generate belongs to EnCrypt, where a new password is made: an upgrade keeps each archive's
    // password, and decrypting takes the one a file has. It comes after "Mask text" by Tab, and
    // the phrase it shows after it.
    void generateOnlyWhereANewPasswordIsMade() {
        // offered starts true. For Upgrade and Decrypt, findChild returns null because the button
        // does not exist at all, not merely hidden, and the phrase field is absent as well.
        for (const RunKind kind : {RunKind::Encrypt, RunKind::Upgrade, RunKind::Decrypt}) {
            Options options;
            bool offered = true;
            FrmPWD::setNextScript([&offered](FrmPWD& dialog) {
                auto* generate = dialog.findChild<QPushButton*>(QStringLiteral("cmdGenerate"));
                offered = generate != nullptr;
                if (!offered) {
                    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("txtPhrase")) == nullptr);
                    return;
                }
                QVERIFY(generate->isVisible());
                QCOMPARE(generate->accessibleName(), QStringLiteral("Generate"));
                QVERIFY(!generate->accessibleDescription().isEmpty());
                QVERIFY2(generate->toolTip().contains(QStringLiteral("Alt+G")),
                         qPrintable(generate->toolTip()));
                // "Mask text" is followed by Tab to Generate. After a click, the phrase field it
                // shows is the next tab stop after the button.
                QCOMPARE(NextTabStop(Child<QWidget>(dialog, "chk")), generate);
                generate->click();
                QCOMPARE(NextTabStop(generate), Child<QWidget>(dialog, "txtPhrase"));
            });
            FrmPWD::ask(nullptr, options, kind);
            QCOMPARE(offered, kind == RunKind::Encrypt);
        }
    }

    // Even the longest phrase shows whole, unscrolled: it is there to be copied onto paper.
    void theLongestPhraseShowsWhole() {
        // max_element returns the first of several equally long words. The phrase repeats that
        // word kPassphraseWords times, with single spaces, to get the widest phrase the generator
        // could show.
        const auto list = PassphraseWordList();
        const std::string_view longest = *std::max_element(
            list.begin(), list.end(), [](auto a, auto b) { return a.size() < b.size(); });
        QStringList words;
        for (std::size_t i = 0; i < kPassphraseWords; ++i) {
            words << QString::fromLatin1(longest.data(), static_cast<qsizetype>(longest.size()));
        }
        const QString phrase = words.join(QLatin1Char(' '));
        Options options;
        FrmPWD::setNextScript([&phrase](FrmPWD& dialog) {
            // Shown directly instead of through Generate, so the width is tested with this worst
            // case rather than a random phrase.
            Child<ShownPassphrase>(dialog, "ShownPassphrase")->showPhrase(phrase);
            QCoreApplication::processEvents();
            auto* field = Child<QLineEdit>(dialog, "txtPhrase");
            // The room the style leaves the text, less the line edit's own margin on each side.
            QStyleOptionFrame frame;
            frame.initFrom(field);
            frame.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            constexpr int kLineEditMargins = 2 * 2;
            const int room =
                field->style()->subElementRect(QStyle::SE_LineEditContents, &frame, field).width() -
                kLineEditMargins;
            // The phrase's pixel width must fit in that room, so nothing scrolls. The field itself
            // must also lie wholly inside the dialog.
            QVERIFY2(room >= field->fontMetrics().horizontalAdvance(phrase), qPrintable(phrase));
            QVERIFY(
                dialog.rect().contains(QRect(field->mapTo(&dialog, QPoint(0, 0)), field->size())));
            dialog.reject();
        });
        FrmPWD::ask(nullptr, options);
    }

    // The phrase shows until the user goes back to a password of their own: typing in either
    // field, or showing or masking the text; the shown line is then empty.
    void typingOrMaskingEndsThePhrasesShowing_data() {
        // The action column names the control used: a key press in one of the two password fields,
        // or a click on "Mask text".
        QTest::addColumn<QString>("action");
        QTest::newRow("typed in Password") << "txtPwd";
        QTest::newRow("typed in Repeat Password") << "txtRepeat";
        QTest::newRow("Mask text unticked") << "chk";
    }
    void typingOrMaskingEndsThePhrasesShowing() {
        QFETCH(QString, action);
        Options options;
        FrmPWD::setNextScript([&action](FrmPWD& dialog) {
            Child<QPushButton>(dialog, "cmdGenerate")->click();
            auto* txtPhrase = Child<QLineEdit>(dialog, "txtPhrase");
            QVERIFY(txtPhrase->isVisible());
            // "Mask text" starts ticked, so the click unticks it and shows the password as typed.
            // The other rows press Backspace in the named field, which counts as typing.
            if (action == QLatin1String("chk")) {
                Child<QCheckBox>(dialog, "chk")->click();
            } else {
                QTest::keyClick(Child<QLineEdit>(dialog, qPrintable(action)), Qt::Key_Backspace);
            }
            // Either action hides the phrase field and empties it.
            QVERIFY(!txtPhrase->isVisible());
            QVERIFY(txtPhrase->text().isEmpty());
            dialog.reject();
        });
        FrmPWD::ask(nullptr, options);
    }

    // Keyfiles are offered for Strong only; turned on, the chooser opens at once and a cancelled
    // one leaves them off; a chosen keyfile that is gone by OK is refused in the dialog.
    void keyfilesFollowTheFormatAndAreCheckedAtOk() {
        Files files;
        // Two keyfiles are written in the test folder. One is deleted before OK so that reading it
        // fails.
        const QString kept = files.write(QStringLiteral("kept.key"), 32);
        const QString gone = files.write(QStringLiteral("gone.key"), 32);
        Options options;
        std::vector<Message> refused;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            auto* use = Child<QCheckBox>(dialog, "chkKeyfiles");
            // Compatible disables the keyfile box, and Strong enables it again.
            Child<QRadioButton>(dialog, "optCompatible")->click();
            QVERIFY(!use->isEnabled());
            Child<QRadioButton>(dialog, "optStrong")->click();
            QVERIFY(use->isEnabled());
            // Nothing is queued with setNextFiles, so the chooser that opens on ticking returns no
            // files and the box stays unticked.
            use->click();  // the chooser is cancelled: nothing is queued
            QVERIFY(!use->isChecked());

            // With two files queued, ticking opens the chooser and takes both. The label's
            // accessible description gives the count and the file names.
            KeyfilePicker::setNextFiles({kept, gone});
            use->click();
            QCOMPARE(Child<QLabel>(dialog, "lblKeyfiles")->accessibleDescription(),
                     QStringLiteral("2 keyfiles: kept.key, gone.key"));
            // The file is removed after it was chosen. OK must then raise one box and keep the
            // dialog open, and the boxes are collected here to be checked after ask.
            QVERIFY(QFile::remove(gone));
            FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
            refused = MessageBox::takeShown();
            QVERIFY(dialog.isVisible());

            // Choosing again through cmdKeyfiles replaces the list with the kept file only. The
            // second OK, still inside the same script, is accepted, so ask returns true.
            KeyfilePicker::setNextFiles({kept});
            Child<QPushButton>(dialog, "cmdKeyfiles")->click();
            FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
        });
        QVERIFY(FrmPWD::ask(nullptr, options));
        QCOMPARE(refused.size(), std::size_t{1});
        // The refusal names the missing file by its native path at the start of its text.
        QVERIFY(QString::fromStdString(refused[0].text)
                    .startsWith(QStringLiteral("The keyfile ") +
                                QString::fromStdString(Files::native(gone)) +
                                QStringLiteral(" cannot be read")));
        QCOMPARE(options.keyfiles, std::vector<std::string>{Files::native(kept)});
    }

    // The 1.0 code page binds only passwords that will write 1.0 files.
    void passwordRuleFollowsTheRun_data() {
        // decrypting selects the run kind. format is the option clicked before answering, and is
        // empty for decrypting. accepted is the expected outcome for the Cyrillic password.
        QTest::addColumn<bool>("decrypting");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("encrypting, Compatible") << false << "optCompatible" << false;
        QTest::newRow("encrypting, Strong") << false << "optStrong" << true;
        QTest::newRow("decrypting") << true << QString() << true;
    }
    // Only encrypting in the Compatible format, which writes 1.0 files, refuses a password outside
    // the code page. Strong and decrypting take it unchanged.
    void passwordRuleFollowsTheRun() {
        QFETCH(bool, decrypting);
        QFETCH(QString, format);
        QFETCH(bool, accepted);
        Options options;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            if (!format.isEmpty()) {
                Child<QRadioButton>(dialog, qPrintable(format))->click();
            }
            FrmPWD::answer(kCyrillicPassword, true)(dialog);
        });
        QCOMPARE(FrmPWD::ask(nullptr, options, decrypting ? RunKind::Decrypt : RunKind::Encrypt),
                 accepted);
        const std::vector<Message> shown = MessageBox::takeShown();
        if (accepted) {
            QCOMPARE(QString::fromUtf8(options.Password.typed().data(),
                                       static_cast<qsizetype>(options.Password.typed().size())),
                     kCyrillicPassword);
            QVERIFY(shown.empty());
        } else {
            QVERIFY(options.Password.empty());
            QCOMPARE(shown.size(), std::size_t{1});
            QVERIFY(QString::fromStdString(shown[0].text).contains(QStringLiteral("code page")));
            // A refused password confirms nothing, so the choice is not remembered either.
            QVERIFY(!TestSettings().contains(QStringLiteral("encrypt/format")));
        }
    }

    void folderChooserAnswers() {
        Files files;
        const QString sub = files.folder(QStringLiteral("sub"));
        // destination starts non-empty, so each check below shows what the chooser wrote, or that
        // it left the value alone.
        std::string destination = "/earlier";

        // OK without touching the lists: the folder the lists opened on.
        FrmPath::setNextScript([](FrmPath& dialog) {
            // At opening, lblPath is empty, and the volume list's first entry is the root in
            // native separators.
            QVERIFY(Child<QLabel>(dialog, "lblPath")->text().isEmpty());
            // Paths are shown as the system spells them, as the password dialog shows the result.
            QCOMPARE(Child<QComboBox>(dialog, "Drive1")->itemText(0),
                     QDir::toNativeSeparators(QDir::rootPath()));
            Child<QPushButton>(dialog, "OKButton")->click();
        });
        FrmPath::ask(nullptr, destination);
        // The lists open on the working directory, so OK alone yields that directory, cleaned and
        // with native separators.
        QCOMPARE(QString::fromStdString(destination),
                 QDir::toNativeSeparators(QDir::cleanPath(QDir::currentPath())));

        // A trailing separator on the chosen path does not survive into the result.
        FrmPath::setNextScript(FrmPath::choose(sub + QStringLiteral("/")));
        FrmPath::ask(nullptr, destination);
        QCOMPARE(destination, Files::native(sub));  // no final separator

        // The root goes through absolutePath and cleanPath before conversion, so it keeps its
        // single separator.
        FrmPath::setNextScript(FrmPath::choose(QStringLiteral("/")));
        FrmPath::ask(nullptr, destination);
        QCOMPARE(destination,
                 Files::native(QDir::cleanPath(QDir(QStringLiteral("/")).absolutePath())));

        // Cancel empties the destination, where closing the window below keeps it.
        FrmPath::setNextScript(FrmPath::cancel());
        FrmPath::ask(nullptr, destination);
        QCOMPARE(destination, std::string());

        // Closed by the title bar: the destination keeps its value.
        destination = "/kept";
        FrmPath::setNextScript([](FrmPath& dialog) { dialog.close(); });
        FrmPath::ask(nullptr, destination);
        QCOMPARE(destination, std::string("/kept"));

        // Escape is the Cancel button, wherever the focus is.
        for (const char* focused : {"Dir1", "Drive1", "OKButton"}) {
            destination = "/kept";
            FrmPath::setNextScript([focused](FrmPath& dialog) {
                QWidget* widget = Child<QWidget>(dialog, focused);
                widget->setFocus();
                QTest::keyClick(widget, Qt::Key_Escape);
                QVERIFY(!dialog.isVisible());
            });
            FrmPath::ask(nullptr, destination);
            QCOMPARE(destination, std::string());
        }
    }

    // Keys in the folder list, from "a" open and highlighted: a/b1 (with a/b1/deep) and a/b2
    // below it. Return must open, never take the folder and close.
    void folderChooserKeys_data() {
        // The keys are stored as ints and cast back to Qt::Key when sent. open and highlighted are
        // paths under the test folder, with "" meaning the test folder itself. Worked row: Left
        // from "a" opens the test folder and leaves "a" highlighted, and Right then reopens "a".
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("highlighted");
        const QString a = QStringLiteral("a");
        const QString b1 = QStringLiteral("a/b1");
        QTest::newRow("Down moves, opens nothing") << QList<int>{Qt::Key_Down} << a << b1;
        QTest::newRow("Down twice")
            << QList<int>{Qt::Key_Down, Qt::Key_Down} << a << QStringLiteral("a/b2");
        QTest::newRow("Up to the parent's row") << QList<int>{Qt::Key_Up} << a << QString();
        QTest::newRow("Right opens") << QList<int>{Qt::Key_Down, Qt::Key_Right} << b1 << b1;
        QTest::newRow("Return opens") << QList<int>{Qt::Key_Down, Qt::Key_Return} << b1 << b1;
        QTest::newRow("Enter opens") << QList<int>{Qt::Key_Down, Qt::Key_Enter} << b1 << b1;
        QTest::newRow("Return on a parent's row")
            << QList<int>{Qt::Key_Up, Qt::Key_Return} << QString() << QString();
        QTest::newRow("Space stays") << QList<int>{Qt::Key_Down, Qt::Key_Space} << a << b1;
        QTest::newRow("Left goes up, the folder left highlighted")
            << QList<int>{Qt::Key_Left} << QString() << a;
        QTest::newRow("Left then Right comes back")
            << QList<int>{Qt::Key_Left, Qt::Key_Right} << a << a;
        // Down highlights b1, and Right opens it with its own row highlighted. Down then
        // highlights deep, and Right opens it.
        QTest::newRow("deeper than one level")
            << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Right}
            << QStringLiteral("a/b1/deep") << QStringLiteral("a/b1/deep");
    }

    void folderChooserKeys() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, open);
        QFETCH(QString, highlighted);
        Files files;
        files.folder(QStringLiteral("a/b1/deep"));
        files.folder(QStringLiteral("a/b2"));
        std::string destination = "/kept";
        FrmPath::setNextScript([&](FrmPath& dialog) {
            // openFolder returns true when the folder opened. The keys then act on a list that has
            // "a" open and highlighted.
            QVERIFY(dialog.openFolder(Under(files, QStringLiteral("a"))));
            auto* dir1 = Child<QListWidget>(dialog, "Dir1");
            dir1->setFocus();
            for (const int key : keys) {
                QTest::keyClick(dir1, static_cast<Qt::Key>(key));
            }
            // Still visible after every key, so no key, Return included, took the folder and
            // closed the dialog.
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.currentFolder(), Under(files, open));
            QCOMPARE(dialog.highlightedFolder(), Under(files, highlighted));
            QCOMPARE(Child<QLabel>(dialog, "lblPath")->text(),
                     QDir::toNativeSeparators(Under(files, open)));
            dialog.close();
        });
        FrmPath::ask(nullptr, destination);
        // The script closes the window as the title bar does, which keeps the destination. Its
        // value therefore shows that no key took a folder.
        QCOMPARE(destination, std::string("/kept"));
    }

    // Select (also Alt+S) takes the highlighted folder, where OK takes the open one; the
    // dialog's access keys are all different.
    void folderChooserSelectTakesTheHighlightedFolder() {
        Files files;
        const QString sub = files.folder(QStringLiteral("sub"));
        // One pass clicks Select and the other uses Alt+S. In both, "sub", the only subfolder, is
        // highlighted by Down while the test folder stays open, and the result must be sub, not
        // the open folder.
        for (const bool byKey : {false, true}) {
            std::string destination;
            FrmPath::setNextScript([&](FrmPath& dialog) {
                QVERIFY(dialog.openFolder(files.dir()));
                auto* dir1 = Child<QListWidget>(dialog, "Dir1");
                dir1->setFocus();
                QTest::keyClick(dir1, Qt::Key_Down);
                QCOMPARE(dialog.highlightedFolder(), QDir::cleanPath(sub));
                if (!byKey) {
                    Child<QPushButton>(dialog, "cmdSelect")->click();
                    return;
                }
                // A shortcut only reaches an active window, so the script waits for activation
                // before sending Alt+S.
                QVERIFY(
                    QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
                QTest::keyClick(dir1, Qt::Key_S, Qt::AltModifier);
                // An access key clicks the button with its short animation.
                QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }));
            });
            FrmPath::ask(nullptr, destination);
            QCOMPARE(destination, Files::native(sub));
        }

        std::string destination;
        FrmPath::setNextScript([](FrmPath& dialog) {
            QList<QKeySequence> keys;
            // QKeySequence::mnemonic gives the key after "&" in a button's text, or an empty
            // sequence when there is none. Empty sequences are allowed to repeat, but any access
            // key that another button already used fails with that button's text.
            for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
                const QKeySequence key = QKeySequence::mnemonic(button->text());
                QVERIFY2(key.isEmpty() || !keys.contains(key), qPrintable(button->text()));
                keys << key;
            }
            dialog.close();
        });
        FrmPath::ask(nullptr, destination);
    }

    // The chosen folder under "Different Unique Folder": shortened in the middle to fit the
    // dialog, whole in its tool tip and accessible description.
    void passwordDialogShowsTheChosenFolder() {
        Files files;
        const QString longName(40, QLatin1Char('x'));
        // Four 40-character folder names plus "end" make a path far too wide for the dialog, which
        // forces the label to shorten it.
        const QString target =
            files.folder(QStringList(4, longName).join(QLatin1Char('/')) + QStringLiteral("/end"));
        Options options;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            auto* label = Child<QLabel>(dialog, "lblFolder");
            QVERIFY(!label->isVisible());
            Child<QRadioButton>(dialog, "optUniquePath")->click();
            QVERIFY(label->isVisible());
            QCOMPARE(label->text(), QStringLiteral("No folder chosen"));

            FrmPath::setNextScript(FrmPath::choose(target));
            Child<QToolButton>(dialog, "cmdFolder")->click();
            const QString native = QDir::toNativeSeparators(target);
            QCOMPARE(label->toolTip(), native);
            QCOMPARE(label->accessibleDescription(), native);
            // A shortened text contains an ellipsis (U+2026). It keeps the first three characters
            // of the native path and the final "end", and its pixel width fits the label's
            // contents rectangle.
            QVERIFY(label->text().contains(QChar(0x2026)));
            QVERIFY(label->text().startsWith(native.left(3)));
            QVERIFY(label->text().endsWith(QStringLiteral("end")));
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <=
                    label->contentsRect().width());
            const QRect frame = Child<QWidget>(dialog, "Frame1")->rect();
            // label->geometry() is in its parent's coordinates, so it is compared against Frame1's
            // own rectangle.
            QVERIFY(frame.contains(label->geometry()));

            // Cancelling the chooser empties the folder, and the label returns to "No folder
            // chosen".
            FrmPath::setNextScript(FrmPath::cancel());
            Child<QToolButton>(dialog, "cmdFolder")->click();
            QCOMPARE(label->text(), QStringLiteral("No folder chosen"));
            Child<QRadioButton>(dialog, "optDiffPath")->click();
            QVERIFY(!label->isVisible());
            dialog.reject();
        });
        FrmPWD::ask(nullptr, options);
    }

    // Every dialog, as large as it gets, keeps its title bar and its buttons on the screen.
    void dialogsFitTheScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("scale");
        // Six rows: two screen sizes times three scales, named like "1366x768 at 1.5".
        for (const QSize& screen : {QSize(1366, 768), QSize(1600, 1000)}) {
            for (const double scale : {1.0, 1.5, 2.0}) {
                const QString row = QStringLiteral("%1x%2 at %3")
                                        .arg(screen.width())
                                        .arg(screen.height())
                                        .arg(scale);
                QTest::newRow(qPrintable(row)) << screen << scale;
            }
        }
    }

    void dialogsFitTheScreen() {
        QFETCH(QSize, screen);
        QFETCH(double, scale);
        // available is the screen in window pixels. everywhere is far larger than any screen, so
        // fitting a dialog to it lets the dialog take its full size.
        const QRect available = AvailableAt(screen, scale);
        const QRect everywhere(0, 0, QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2);
        Options options;
        std::string destination;
        // The dialogs are built directly, with no script. encrypt is built while init's cleared
        // settings apply, so it opens on Compatible, and strong is built after the setting is
        // stored.
        FrmPWD encrypt(options, RunKind::Encrypt);
        FrmPWD upgrade(options, RunKind::Upgrade);
        // Strong encryption shows the format choice and the strength meter both.
        TestSettings().setValue(QStringLiteral("encrypt/format"), 2);
        FrmPWD strong(options, RunKind::Encrypt);
        strong.setObjectName(QStringLiteral("strong"));
        FrmPath chooser(destination);
        FrmAbout1 about;
        // The message boxes with the longest texts the window shows.
        QMessageBox question(QMessageBox::Question, QString(),
                             QStringLiteral("Log Saved. Do you want to Open the Log File?"),
                             QMessageBox::Yes | QMessageBox::No);
        question.setObjectName(QStringLiteral("question"));
        QMessageBox savedElsewhere(
            QMessageBox::Warning, QString(),
            QStringLiteral("The Log File could not be opened. It was saved as:\n") +
                QStringLiteral("/home/somebody/Documents/Quarterly Reports/2026/Archive")
                    .repeated(3) +
                QStringLiteral("/Tarvok.log"),
            QMessageBox::Ok);
        savedElsewhere.setObjectName(QStringLiteral("savedElsewhere"));
        const std::unique_ptr<QFileDialog> saveLog =
            SaveDialog::make(nullptr, QStringLiteral("Save Log"), QStringLiteral("Tarvok.log"),
                             QStringLiteral("Log files (*.log)"));
        saveLog->setObjectName(QStringLiteral("saveLog"));
        // The Save and Cancel buttons for the file dialog are taken from its button box.
        auto* saveButtons = saveLog->findChild<QDialogButtonBox*>();
        struct Case {
            QWidget* dialog;
            QAbstractButton* ok;
            QAbstractButton* cancel;
        };
        // Looks up both buttons by object name through Child, so a renamed button aborts the run
        // instead of passing.
        const auto named = [](QWidget& dialog, const char* ok, const char* cancel) {
            return Case{&dialog, Child<QPushButton>(dialog, ok),
                        Child<QPushButton>(dialog, cancel)};
        };
        // The About box is checked through cmdOk and cmdSysInfo. The warning box has only one
        // button, so that button stands for both.
        for (const Case& c :
             {named(encrypt, "OKButton", "CancelButton"),
              named(upgrade, "OKButton", "CancelButton"), named(strong, "OKButton", "CancelButton"),
              named(chooser, "OKButton", "CancelButton"), named(about, "cmdOk", "cmdSysInfo"),
              Case{&question, question.button(QMessageBox::Yes), question.button(QMessageBox::No)},
              Case{&savedElsewhere, savedElsewhere.button(QMessageBox::Ok),
                   savedElsewhere.button(QMessageBox::Ok)},
              Case{saveLog.get(), saveButtons->button(QDialogButtonBox::Save),
                   saveButtons->button(QDialogButtonBox::Cancel)}}) {
            const QString name = c.dialog->objectName();
            // Shown and fitted to everywhere first, to record the full size and whether that full
            // frame would fit the available area. Only then is the dialog fitted to the real
            // screen.
            c.dialog->show();
            FitWindowTo(*c.dialog, everywhere);
            const QSize full = c.dialog->size();
            const bool fitsWhole =
                available.contains(QRect(available.topLeft(), FrameOf(*c.dialog).size()));
            FitWindowTo(*c.dialog, available);
            QCoreApplication::processEvents();
            // After fitting, the whole frame lies on the screen, and both buttons are shown
            // unclipped.
            QVERIFY2(available.contains(FrameOf(*c.dialog)), qPrintable(name));
            QVERIFY2(ShownWhole(*c.ok) && ShownWhole(*c.cancel), qPrintable(name));
            if (const auto* body = c.dialog->findChild<QScrollArea*>()) {
                // A body that scrolls keeps its controls at their size, not squeezed.
                const QSize inner = body->widget()->size();
                // expandedTo returns inner unchanged only when inner is at least the size hint in
                // both directions. So the body inside the scroll area is never squeezed below its
                // hint.
                QVERIFY2(inner.expandedTo(body->widget()->sizeHint()) == inner, qPrintable(name));
            }
            // A dialog that fits keeps exactly its full size, so fitting changes nothing there.
            if (fitsWhole) {
                // Where the dialog fits, it is as it always was.
                QCOMPARE(c.dialog->size(), full);
            }
            // Hidden before the next case, so the next dialog is shown on its own.
            c.dialog->hide();
        }
    }

    // Where the dialog fits, showing or hiding the second field resizes it as before, with no
    // scroll bar.
    void dialogFollowsItsContentsWhereItFits() {
        Options options;
        FrmPWD dialog(options, RunKind::Encrypt);
        dialog.show();
        // The large screen at scale 1 lets the dialog fit without scrolling. Its height with the
        // repeat field shown is the reference.
        FitWindowTo(dialog, AvailableAt(QSize(1600, 1000), 1.0));
        const int masked = dialog.height();
        auto* chk = Child<QCheckBox>(dialog, "chk");
        // Unticking hides the repeat field. QTRY_VERIFY waits until the dialog shrinks, and
        // re-ticking must give back exactly the earlier height.
        chk->setChecked(false);
        QTRY_VERIFY(dialog.height() < masked);
        chk->setChecked(true);
        QTRY_COMPARE(dialog.height(), masked);
        // Fitting contents must leave the scroll area's vertical bar hidden.
        QVERIFY(!dialog.findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
    }

    // A control that appears (the folder button) grows the dialog within the same round of
    // events, so that no picture or frame of it shows scroll bars where it fits.
    void dialogGrowsAtOnceWhereItFits() {
        Options options;
        FrmPWD dialog(options, RunKind::Encrypt);
        dialog.show();
        QCoreApplication::processEvents();
        // The checks follow a single processEvents with no waiting. The growth must therefore
        // already have happened by then, leaving the inner widget at its size hint and both scroll
        // bars hidden.
        Child<QRadioButton>(dialog, "optUniquePath")->click();
        QCoreApplication::processEvents();
        const auto* area = dialog.findChild<QScrollArea*>();
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QCOMPARE(area->widget()->size(), area->widget()->sizeHint());
    }

    void focusScrollsIntoView() {
        Options options;
        FrmPWD dialog(options, RunKind::Encrypt);
        dialog.show();
        // 1366x768 at scale 2 leaves 683x384 window pixels, which forces the body to scroll. Each
        // control given the focus must then end up wholly visible.
        FitWindowTo(dialog, AvailableAt(QSize(1366, 768), 2.0));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const char* name : {"chkDelFile", "txtPwd", "optStrong"}) {
            auto* control = Child<QWidget>(dialog, name);
            control->setFocus();
            QCoreApplication::processEvents();
            QVERIFY2(control->visibleRegion() == QRegion(control->rect()), name);
        }
    }

    void folderChooserOpensFoldersAndRefusesDeadVolumes() {
        Files files;
        const QString sub = files.folder(QStringLiteral("inner"));
        std::string destination;
        FrmPath::setNextScript([&](FrmPath& dialog) {
            auto* lblPath = Child<QLabel>(dialog, "lblPath");
            // A folder that opens is shown in lblPath, cleaned and native. A missing folder
            // returns false and leaves the current folder where it was.
            QVERIFY(dialog.openFolder(files.dir()));
            QCOMPARE(lblPath->text(), QDir::toNativeSeparators(QDir::cleanPath(files.dir())));
            QVERIFY(!dialog.openFolder(files.dir() + QStringLiteral("/missing")));
            QCOMPARE(dialog.currentFolder(), QDir::cleanPath(files.dir()));

            // Double-clicking a subfolder opens it.
            auto* dir1 = Child<QListWidget>(dialog, "Dir1");
            // Exactly one list entry ends with "inner". Activating it, as a double-click would,
            // opens that subfolder.
            const auto found = dir1->findItems(QStringLiteral("inner"), Qt::MatchEndsWith);
            QCOMPARE(found.size(), 1);
            emit dir1->itemActivated(found.first());
            QCOMPARE(dialog.currentFolder(), QDir::cleanPath(sub));

            // A volume that cannot be opened: a message, and the previous volume stays chosen.
            auto* drive1 = Child<QComboBox>(dialog, "Drive1");
            const int before = drive1->currentIndex();
            // The added volume does not exist. Selecting it must put the volume list back on the
            // previous entry and leave the open folder unchanged.
            drive1->addItem(QStringLiteral("/no-such-volume"), QStringLiteral("/no-such-volume"));
            drive1->setCurrentIndex(drive1->count() - 1);
            QCOMPARE(drive1->currentIndex(), before);
            QCOMPARE(dialog.currentFolder(), QDir::cleanPath(sub));
            Child<QPushButton>(dialog, "OKButton")->click();
        });
        FrmPath::ask(nullptr, destination);
        QCOMPARE(destination, Files::native(sub));
        // The failed volume produced exactly one box, which names it, and OK still took the
        // subfolder.
        const std::vector<Message> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(shown[0].text).contains(QStringLiteral("/no-such-volume")));
    }
};

QObject* NewDialogsTest() {
    // The object is created without a parent, so whoever calls this must delete it.
    return new DialogsTest;
}

}  // namespace tarvok::gui::test

#include "DialogsTest.moc"
