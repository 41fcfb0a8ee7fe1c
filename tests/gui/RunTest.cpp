// Whole runs through the window's buttons, on the real core.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "GuiFixture.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/KeyfilePicker.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PasswordDialog.h"
#include "formats/tvk2/Tvk2Header.h"
#include "formats/tvk2/Tvk2Keys.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"
#include "mainwindow/ProgressBand.h"
#include "widgets/HoverButton.h"
#include "widgets/ProductTexts.h"

namespace tarvok::gui::test {

namespace {

// Reads the processing view's log entries in their order, each turned from std::string into a
// QString, so that a whole run can be compared line by line.
QStringList Log(const Form1& form) {
    QStringList lines;
    for (const std::string& entry : form.frmElab()->lstLog()->entries()) {
        lines << QString::fromStdString(entry);
    }
    return lines;
}

// Checks the log against patterns, one per entry, "%1" standing for the time of day; paths in
// the patterns are spelt as Qt spells them, "/" also on Windows, where the log shows "\\".
void ExpectLog(const QStringList& log, const QStringList& patterns) {
    // The counts are compared first, so a missing or extra line fails here, and the loop below
    // never indexes past the end of either list.
    QCOMPARE(log.size(), patterns.size());
    for (int i = 0; i < log.size(); ++i) {
        // Each piece around a "%1" is escaped on its own, so "." in "alpha.txt" or the brackets of
        // "[Decrypted]" match literally. Only the joins become \S+, which stands for the time of
        // day as one run of non-space characters.
        QStringList pieces = patterns[i].split(QStringLiteral("%1"));
        for (QString& piece : pieces) {
            piece = QRegularExpression::escape(piece);
        }
        const QString pattern = pieces.join(QStringLiteral("\\S+"));
        // Anchoring with ^ and $ makes the whole entry match, not just part of it. The entry is
        // turned to "/" separators first, so a pattern built from a Qt path also fits a Windows
        // line; on failure the message shows the line beside its pattern.
        QVERIFY2(QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'))
                     .match(QDir::fromNativeSeparators(log[i]))
                     .hasMatch(),
                 qPrintable(log[i] + QStringLiteral("  !~  ") + patterns[i]));
    }
}

// The first four of the eight header bytes that strongFormatThroughTheWindow checks. The upgrade
// test compares them to tell a rewritten archive from a 1.0 one.
const QByteArray kTvk2Magic = QByteArray::fromHex("8954564B");

// Encrypts the files in the 1.0 format through the EnCrypt button; the archives lie next to
// them, and the list is empty again.
void MakeTvk1Archives(Form1& form, const QStringList& plain) {
    for (const QString& path : plain) {
        AggiungiLstVw(form.files(), Files::native(path));
    }
    // The dialog script is queued before the click, because the click opens the password dialog
    // and runs the whole encryption before it returns. The script answers "secret1" and accepts.
    FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
    form.frmElab()->cmdCrypt()->click();
    // The log is cleared so that a later ExpectLog sees only the run under test, not this setup
    // run.
    form.frmElab()->lstLog()->clearLog();
}

// Gives the path of a 1.0 archive: the stem without the source's extension, plus ".tvk", in the
// files' folder. Tarvok 2 instead appends ".tvk" to the whole name, as in "alpha.txt.tvk".
QString Archive(const Files& files, const QString& stem) {
    return QDir(files.dir()).filePath(stem + QStringLiteral(".tvk"));
}

// Selects the list's items of these paths, and only those.
void Select(Form1& form, const QStringList& paths) {
    // Matches the view and the file list by index: row i of the view is taken as the i-th entry of
    // form.files(). Every row whose path is not named is deselected, so an earlier selection never
    // carries over.
    FileListView& view = *form.frmElab()->lstVwFile();
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        const QString path = QDir::fromNativeSeparators(
            QString::fromUtf8(form.files().text(static_cast<std::size_t>(i))));
        view.topLevelItem(i)->setSelected(paths.contains(path));
    }
}

// Returns the list's paths with "/" separators, so they compare equal to the Qt-spelt paths the
// tests build.
QStringList Items(const FileList& list) {
    QStringList paths;
    for (const std::string& item : list.items()) {
        paths << QDir::fromNativeSeparators(QString::fromUtf8(item));
    }
    return paths;
}

// What the window looked like at one moment of a run.
struct Snapshot {
    // Set by the first matching log line only, so later lines of the same run leave the recorded
    // values alone.
    bool taken = false;
    // Each default below is the opposite of what a run must show (height 1, buttons disabled, bar
    // in view), so a snapshot that was never filled in cannot pass by accident.
    int explorerHeight = 0;
    bool cryptEnabled = true;
    bool listEnabled = true;
    bool toolbarEnabled = true;
    bool barInView = false;
};

// Aborts the run as the first line starting with `start` is logged, while that file is in hand:
// by the stop button, or by closing the window. `pressed` tells afterwards that it happened.
void AbortWhenLogged(Form1& form, const QString& start, bool byClosing, bool& pressed) {
    // The connection's context is the form, so it ends with the window. `pressed` is captured by
    // reference and must outlive the form; `start` and `byClosing` are copied.
    QObject::connect(form.frmElab()->lstLog()->model(), &QAbstractItemModel::rowsInserted, &form,
                     [&form, start, byClosing, &pressed] {
                         // rowsInserted fires after the row is added, so last() is the new line.
                         // The `pressed` guard makes the abort happen once: later lines starting
                         // with `start`, such as the next file's "Upgrading", press nothing.
                         if (pressed || !Log(form).last().startsWith(start)) {
                             return;
                         }
                         pressed = true;
                         if (byClosing) {
                             // Closing mid-run is the second way to abort; the tests then expect
                             // the window hidden and the abort logged like the stop button's.
                             form.close();
                         } else {
                             form.frmElab()->band()->cmdStop()->click();
                         }
                     });
}

}  // namespace

// A Qt Test object: each private slot is a test function, and init runs before every one of them,
// including each data row.
class RunTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Drains the messages recorded by earlier tests, so each test's later check of shown
        // messages sees only its own.
        MessageBox::takeShown();
        // A format remembered by one test must not carry into the next.
        TestSettings().clear();
    }

    void encryptThenDecryptThroughTheButtons() {
        Files files;
        // files.write returns the path of a file of that many bytes in files.dir(): here 70000 and
        // 1234 bytes.
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 70000);
        const QString beta = files.write(QStringLiteral("beta.bin"), 1234);
        const QByteArray alphaBytes = Files::read(alpha);
        const QByteArray betaBytes = Files::read(beta);
        Form1 form;
        // startUp("") must succeed before the window is used; every test checks it the same way.
        QVERIFY(form.startUp(""));
        // The window is shown so that heights and the mapped position of the progress bar mean
        // something.
        form.show();
        AggiungiLstVw(form.files(), Files::native(alpha));
        AggiungiLstVw(form.files(), Files::native(beta));

        Snapshot during;
        // The snapshot is taken at the first "Encrypting" line, while the first file is in hand,
        // so it shows the layout during the run rather than after it.
        connect(form.frmElab()->lstLog()->model(), &QAbstractItemModel::rowsInserted, &form, [&] {
            if (during.taken || !Log(form).last().startsWith(QStringLiteral("Encrypting"))) {
                return;
            }
            during.taken = true;
            during.explorerHeight = form.frmExp()->height();
            during.cryptEnabled = form.frmElab()->cmdCrypt()->isEnabled();
            during.listEnabled = form.frmElab()->lstVwFile()->isEnabled();
            during.toolbarEnabled = form.frmExp()->toolExp()->isEnabled();
            QWidget* bar = form.frmElab()->band()->barra();
            // The bar's bottom-left corner is mapped into window coordinates; the bar counts as in
            // view when that y is not below the window's height.
            during.barInView = bar->mapTo(&form, QPoint(0, bar->height())).y() <= form.height();
        });

        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
        form.frmElab()->cmdCrypt()->click();

        const QString alphaOut = QDir(files.dir()).filePath(QStringLiteral("alpha.tvk"));
        const QString betaOut = QDir(files.dir()).filePath(QStringLiteral("beta.tvk"));
        QVERIFY(QFile::exists(alphaOut));
        QVERIFY(QFile::exists(betaOut));
        // A file that has been processed leaves both the file list and the view.
        QCOMPARE(form.files().count(), std::size_t{0});
        QCOMPARE(form.frmElab()->lstVwFile()->topLevelItemCount(), 0);
        ExpectLog(Log(form),
                  {QStringLiteral("Time: %1 - Start Processing..."),
                   QStringLiteral("Encrypting ") + alpha,
                   QStringLiteral("%1: ") + alpha + QStringLiteral(" Encrypted in ") + alphaOut,
                   QStringLiteral("Encrypting ") + beta,
                   QStringLiteral("%1: ") + beta + QStringLiteral(" Encrypted in ") + betaOut,
                   QStringLiteral("Time: %1 - Ready.")});
        QVERIFY(during.taken);
        // The explorer is collapsed to a height of 1 during a run, and the check at 187 shows it
        // restored to its layout value afterwards.
        QCOMPARE(during.explorerHeight, 1);
        QVERIFY(!during.cryptEnabled);
        QVERIFY(!during.listEnabled);
        QVERIFY(!during.toolbarEnabled);
        QVERIFY(during.barInView);
        QCOMPARE(form.frmExp()->height(), form.layoutValues().ExplorerHeight);
        QVERIFY(form.frmElab()->cmdCrypt()->isEnabled());
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarvok 1.0"));

        // The sources go away, then the archives come back as "[Decrypted]" files.
        QVERIFY(QFile::remove(alpha));
        QVERIFY(QFile::remove(beta));
        form.frmElab()->lstLog()->clearLog();
        AggiungiLstVw(form.files(), Files::native(alphaOut));
        AggiungiLstVw(form.files(), Files::native(betaOut));
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
        // The same password decrypts both archives in one run.
        form.frmElab()->cmdDeCry()->click();

        // Decrypted files are written beside their archive under a "[Decrypted]" prefix; since the
        // sources were removed, the byte comparison proves the content came from the archives.
        const QString alphaBack =
            QDir(files.dir()).filePath(QStringLiteral("[Decrypted]alpha.txt"));
        const QString betaBack = QDir(files.dir()).filePath(QStringLiteral("[Decrypted]beta.bin"));
        QCOMPARE(Files::read(alphaBack), alphaBytes);
        QCOMPARE(Files::read(betaBack), betaBytes);
        ExpectLog(Log(form),
                  {QStringLiteral("Time: %1 - Start Processing..."),
                   QStringLiteral("Decrypting ") + alphaOut,
                   QStringLiteral("%1: ") + alphaOut + QStringLiteral(" Decrypted in ") + alphaBack,
                   QStringLiteral("Decrypting ") + betaOut,
                   QStringLiteral("%1: ") + betaOut + QStringLiteral(" Decrypted in ") + betaBack,
                   QStringLiteral("Time: %1 - Ready.")});
        // Neither run may have shown a message box.
        QVERIFY(MessageBox::takeShown().empty());
    }

    // Strong chosen in the dialog writes Tarvok 2; a password outside the 1.0 code page is taken
    // for it, and again by the decryption run.
    void strongFormatThroughTheWindow() {
        Files files;
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 5000);
        const QByteArray alphaBytes = Files::read(alpha);
        // A six-character password written as Unicode escapes, chosen to lie outside the 1.0 code
        // page.
        const QString password = QString::fromUtf8("\u043f\u0430\u0440\u043e\u043b\u044c");
        Form1 form;
        QVERIFY(form.startUp(""));
        // A small key derivation cost keeps the test fast.
        form.session().formats.tvk2Written() = tvk2::WriteParameters{{1, tvk2::kMinMemoryKiB}, 16};
        AggiungiLstVw(form.files(), Files::native(alpha));
        FrmPWD::setNextScript([password](FrmPWD& dialog) {
            // Strong is picked in the dialog before answering, so the password rule and the output
            // format are both Tarvok 2's.
            dialog.findChild<QRadioButton*>(QStringLiteral("optStrong"))->click();
            FrmPWD::answer(password, true)(dialog);
        });
        form.frmElab()->cmdCrypt()->click();
        QVERIFY(MessageBox::takeShown().empty());

        // Tarvok 2 names the archive after the whole name.
        const QString alphaOut = QDir(files.dir()).filePath(QStringLiteral("alpha.txt.tvk"));
        const QByteArray written = Files::read(alphaOut);
        // The written file must begin with the eight-byte Tarvok 2 signature.
        QCOMPARE(written.left(8), QByteArray::fromHex("8954564B0D0A1A0A"));

        QVERIFY(QFile::remove(alpha));
        AggiungiLstVw(form.files(), Files::native(alphaOut));
        // Compatible chosen since: decrypting must not apply its password rule.
        TestSettings().clear();
        FrmPWD::setNextScript(FrmPWD::answer(password, true));
        form.frmElab()->cmdDeCry()->click();
        QVERIFY(MessageBox::takeShown().empty());
        QCOMPARE(Files::read(QDir(files.dir()).filePath(QStringLiteral("[Decrypted]alpha.txt"))),
                 alphaBytes);
    }

    // Keyfiles chosen in the dialog: the archive needs them, a decryption without them says so
    // in the log and writes nothing, and one with them (chosen again) restores the file.
    void keyfilesThroughTheWindow() {
        Files files;
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 3000);
        const QByteArray alphaBytes = Files::read(alpha);
        const QString keyfile = files.write(QStringLiteral("photo.jpg"), 500);
        const QString password = QStringLiteral("keyfile secret");
        Form1 form;
        QVERIFY(form.startUp(""));
        form.session().formats.tvk2Written() = tvk2::WriteParameters{{1, tvk2::kMinMemoryKiB}, 16};
        AggiungiLstVw(form.files(), Files::native(alpha));
        // The keyfile is queued for the picker before the click, because the dialog that ticks
        // chkKeyfiles is opened inside that click.
        KeyfilePicker::setNextFiles({keyfile});
        FrmPWD::setNextScript([password](FrmPWD& dialog) {
            dialog.findChild<QRadioButton*>(QStringLiteral("optStrong"))->click();
            dialog.findChild<QCheckBox*>(QStringLiteral("chkKeyfiles"))->click();
            FrmPWD::answer(password, true)(dialog);
        });
        form.frmElab()->cmdCrypt()->click();
        QVERIFY(MessageBox::takeShown().empty());
        QVERIFY(QFile::remove(alpha));
        const QString archive = QDir(files.dir()).filePath(QStringLiteral("alpha.txt.tvk"));
        const QString decrypted =
            QDir(files.dir()).filePath(QStringLiteral("[Decrypted]alpha.txt"));

        // The keyfiles a run used are offered again; unticked, the run goes without them.
        AggiungiLstVw(form.files(), Files::native(archive));
        // On this run the box must already be ticked, since the last run's keyfiles are offered;
        // clicking it unticks it, so decryption runs without them.
        FrmPWD::setNextScript([password](FrmPWD& dialog) {
            auto* use = dialog.findChild<QCheckBox*>(QStringLiteral("chkKeyfiles"));
            QVERIFY(use->isChecked());
            use->click();
            FrmPWD::answer(password, true)(dialog);
        });
        form.frmElab()->cmdDeCry()->click();
        // The missing keyfile shows in the log under the archive's native path, with the count the
        // archive needs.
        QVERIFY(Log(form)
                    .join(QLatin1Char('\n'))
                    .contains(QString::fromStdString(Files::native(archive)) +
                              QStringLiteral(" needs 1 keyfile")));
        // A decryption refused for want of keyfiles writes no output.
        QVERIFY(!QFile::exists(decrypted));

        AggiungiLstVw(form.files(), Files::native(archive));
        KeyfilePicker::setNextFiles({keyfile});
        FrmPWD::setNextScript([password](FrmPWD& dialog) {
            // Here the click must leave the box ticked so the queued keyfile is used; the restored
            // bytes at the end prove it.
            dialog.findChild<QCheckBox*>(QStringLiteral("chkKeyfiles"))->click();
            FrmPWD::answer(password, true)(dialog);
        });
        form.frmElab()->cmdDeCry()->click();
        QVERIFY(MessageBox::takeShown().empty());
        QCOMPARE(Files::read(decrypted), alphaBytes);
    }

    // The pause after a wrong password names the file on the processing view, where a screen
    // reader hears it, and Escape ends it at once: the run aborts as the stop button makes it.
    void wrongPasswordPauseNamesTheFileAndEscapeEndsIt() {
        Files files;
        const QString plain = files.write(QStringLiteral("letter.txt"), 100);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        // Escape is later sent to the focus widget, so the form must be the active window before
        // the run starts.
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
        MakeTvk1Archives(form, {plain});
        const QString archive = Archive(files, QStringLiteral("letter"));
        AggiungiLstVw(form.files(), Files::native(archive));

        // Each read of the clock one second on: the pause would end after eight.
        auto clock = WallClock::now();
        // -1 means Escape has not been pressed yet; from 0 it counts the clock reads made after
        // Escape.
        int readsAfterEscape = -1;
        form.setClock([&] {
            clock += std::chrono::seconds(1);
            // The count only grows once Escape is sent, so reads during the pause before it are
            // not counted.
            readsAfterEscape += readsAfterEscape >= 0 ? 1 : 0;
            return clock;
        });
        QString notice;
        QString announced;
        int readsUntilLogged = -1;
        QObject::connect(form.frmElab()->lstLog()->model(), &QAbstractItemModel::rowsInserted,
                         &form, [&] {
                             if (Log(form).last().endsWith(QStringLiteral("Wrong Password"))) {
                                 // Records how many clock reads passed between Escape and the
                                 // "Wrong Password" line. The check at 354 allows 0 to 2, far
                                 // below the eight one-second reads a full pause would take.
                                 readsUntilLogged = readsAfterEscape;
                             }
                         });
        QLabel* status = form.frmElab()->band()->lblStatus();
        QTimer pressEscape;
        // Polls every 10 ms while the run turns the event loop, waiting for the status label to
        // show the pause.
        QObject::connect(&pressEscape, &QTimer::timeout, &form, [&] {
            if (!status->text().startsWith(QStringLiteral("Wrong password")) ||
                readsAfterEscape >= 0) {
                return;
            }
            // As the window manager does once the password dialog has gone.
            if (QApplication::activeWindow() != &form) {
                // Activates the form and tries again on a later tick, rather than sending Escape
                // to another window.
                form.activateWindow();
                return;
            }
            // Text and accessible name are read before Escape, which clears the pause notice.
            notice = status->text();
            announced = status->accessibleName();
            readsAfterEscape = 0;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        pressEscape.start(10);
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("wrong-one"), true));
        form.frmElab()->cmdDeCry()->click();

        // The notice must name the archive, and the accessible name must carry the same words.
        QVERIFY2(notice.contains(QStringLiteral("letter.tvk")), qPrintable(notice));
        QCOMPARE(announced, notice);
        QVERIFY2(readsUntilLogged >= 0 && readsUntilLogged <= 2,
                 qPrintable(QString::number(readsUntilLogged)));
        const QStringList log = Log(form);
        // Exactly one abort line: the run stops as the stop button would make it stop.
        QVERIFY2(log.filter(QStringLiteral(": Aborted Procedure")).size() == 1,
                 qPrintable(log.join('\n')));
        // The archive is kept, and the status no longer shows the pause.
        QVERIFY(QFile::exists(archive));
        QVERIFY(!status->text().startsWith(QStringLiteral("Wrong password")));
    }

    // A name the 1.0 format cannot store is refused in the log as well as in the message, which
    // both point to the Strong format; the run goes on with the next file.
    void refusedNameIsLogged() {
        Files files;
        // 61 letters plus ".txt" make a name of 65 characters, over the 60-character limit the
        // message gives.
        const QString longName = QString(61, QLatin1Char('n')) + QStringLiteral(".txt");
        const QString refused = files.write(longName, 10);
        const QString fine = files.write(QStringLiteral("fine.txt"), 10);
        Form1 form;
        QVERIFY(form.startUp(""));
        AggiungiLstVw(form.files(), Files::native(refused));
        AggiungiLstVw(form.files(), Files::native(fine));
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
        form.frmElab()->cmdCrypt()->click();

        const QString path = QDir::fromNativeSeparators(refused);
        const QStringList log = Log(form);
        // The refusal is logged under the native path, with the same closing sentence that points
        // to the Strong format.
        QVERIFY2(log.contains(QDir::toNativeSeparators(path) +
                              QStringLiteral(" has not been encrypted: File name length must be "
                                             "less then 60 characters. Please, rename your file. "
                                             "The Strong format (Tarvok 2) stores such names.")),
                 qPrintable(log.join('\n')));
        const std::vector<Message> shown = MessageBox::takeShown();
        // Exactly one message box is shown, and it ends with the pointer to the Strong format.
        QCOMPARE(shown.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(shown[0].text)
                    .endsWith(QStringLiteral("The Strong format (Tarvok 2) stores such names.")));
        // fine.tvk exists, so the refusal did not stop the run.
        QVERIFY(QFile::exists(Archive(files, QStringLiteral("fine"))));
    }

    void cancelledPasswordStartsNothing() {
        Files files;
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 100);
        Form1 form;
        QVERIFY(form.startUp(""));
        AggiungiLstVw(form.files(), Files::native(alpha));
        // The second argument false cancels the dialog: the file stays listed, nothing is logged,
        // and no archive is made.
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), false));
        form.frmElab()->cmdCrypt()->click();
        QCOMPARE(form.files().count(), std::size_t{1});
        QVERIFY(Log(form).isEmpty());
        QVERIFY(!QFile::exists(QDir(files.dir()).filePath(QStringLiteral("alpha.tvk"))));
    }

    // Abort by the stop button or by closing the window, pressed while the first file is in
    // hand: no output anywhere, the sources untouched, the flag down again afterwards.
    void abortDuringARun_data() {
        // Each row runs abortDuringARun once; byClosing picks the window's close instead of the
        // stop button.
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("stop button") << false;
        QTest::newRow("closing the window") << true;
    }
    void abortDuringARun() {
        QFETCH(bool, byClosing);
        Files files;
        // alpha is 300000 bytes, so the first file of the two is still being processed when the
        // abort comes.
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 300000);
        const QString beta = files.write(QStringLiteral("beta.txt"), 1000);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        AggiungiLstVw(form.files(), Files::native(alpha));
        AggiungiLstVw(form.files(), Files::native(beta));
        bool pressed = false;
        AbortWhenLogged(form, QStringLiteral("Encrypting"), byClosing, pressed);
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
        form.frmElab()->cmdCrypt()->click();

        QVERIFY(pressed);
        const QStringList log = Log(form);
        QVERIFY2(log.contains(QStringLiteral("Aborted Procedure")), qPrintable(log.join('\n')));
        QVERIFY(log.last().endsWith(QStringLiteral(" - Ready.")));
        // Hidden files are listed too, so a leftover temporary would also fail the comparison with
        // the two sources.
        const QStringList left = QDir(files.dir()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList({QStringLiteral("alpha.txt"), QStringLiteral("beta.txt")}));
        // The abort flag is back down after the run, so the next run is not aborted at once.
        QVERIFY(!form.session().AbortRequested);
        // Only closing hides the window; the stop button leaves it shown.
        QCOMPARE(form.isVisible(), !byClosing);
    }

    // A Tarvok 2 key derivation runs while the window answers: the processing view says so, and
    // the stop button pressed then ends the file once the derivation returns, with nothing
    // written; afterwards the estimate is back in its place.
    void keyDerivationLeavesTheWindowAnswering() {
        Files files;
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 300000);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        form.session().formats.tvk2Written() = tvk2::WriteParameters{{1, tvk2::kMinMemoryKiB}, 16};
        AggiungiLstVw(form.files(), Files::native(alpha));
        QLabel* status = form.frmElab()->band()->lblStatus();
        bool seen = false;
        // A zero-interval timer fires at every turn of the event loop.
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, &form, [&] {
            // `seen` keeps it to one press. Seeing kDerivingKey on the status label while this
            // timer still fires shows the event loop turns during the derivation.
            if (!seen && status->text() == QLatin1String(kDerivingKey)) {
                seen = true;
                form.frmElab()->band()->cmdStop()->click();
            }
        });
        turn.start();
        FrmPWD::setNextScript([](FrmPWD& dialog) {
            dialog.findChild<QRadioButton*>(QStringLiteral("optStrong"))->click();
            FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
        });
        form.frmElab()->cmdCrypt()->click();
        // The timer is stopped once the run has returned, so it cannot press stop in a later run.
        turn.stop();

        QVERIFY(seen);
        // No "Encrypted in" line appears. The abort line here has no time prefix, unlike the
        // upgrade's "%1: Aborted Procedure".
        ExpectLog(Log(form),
                  {QStringLiteral("Time: %1 - Start Processing..."),
                   QStringLiteral("Encrypting ") + alpha, QStringLiteral("Aborted Procedure"),
                   QStringLiteral("Time: %1 - Ready.")});
        // Only the source remains: no archive and no temporary.
        QCOMPARE(QDir(files.dir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("alpha.txt")}));
        QVERIFY(status->text() != QLatin1String(kDerivingKey));
        // Drops the Strong format this run remembered, as init also does.
        TestSettings().clear();
    }

    // A Tarvok 2 file whose key costs more than Tarvok writes is decrypted only when the user
    // says so, asked once for each such file: No leaves it with its line, Yes derives that one
    // key, Yes to All every such key of the run, and the next run asks again.
    void costlyKeysAreDerivedOnlyWhenTheUserSaysSo() {
        Files files;
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 100);
        const QString beta = files.write(QStringLiteral("beta.txt"), 200);
        Form1 form;
        QVERIFY(form.startUp(""));
        // One pass more than Tarvok writes, at the least memory: costly, and quick.
        form.session().formats.tvk2Written() =
            tvk2::WriteParameters{{tvk2::kWrittenIterations + 1, tvk2::kMinMemoryKiB}, 16};
        AggiungiLstVw(form.files(), Files::native(alpha));
        AggiungiLstVw(form.files(), Files::native(beta));
        FrmPWD::setNextScript([](FrmPWD& dialog) {
            dialog.findChild<QRadioButton*>(QStringLiteral("optStrong"))->click();
            FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
        });
        form.frmElab()->cmdCrypt()->click();
        // Tarvok 2 archives carry the whole source name plus ".tvk".
        const QStringList archives = {alpha + QStringLiteral(".tvk"),
                                      beta + QStringLiteral(".tvk")};
        const QStringList outputs = {
            QDir(files.dir()).filePath(QStringLiteral("[Decrypted]alpha.txt")),
            QDir(files.dir()).filePath(QStringLiteral("[Decrypted]beta.txt"))};
        QVERIFY(QFile::exists(archives[0]) && QFile::exists(archives[1]));

        // Each case gives the queued answers, the expected number of questions, and which of alpha
        // and beta come out decrypted.
        struct Case {
            const char* name;
            QList<MessageAnswer> answers;  // queued; a question beyond them is answered No
            int questions;
            QList<bool> decrypted;  // alpha, beta
        };
        // The cases run in order on one form: "the next run asks again" follows "yes to all" and
        // proves a Yes to All does not outlive its run.
        const QList<Case> cases = {
            {"yes to all", {MessageAnswer::YesToAll}, 1, {true, true}},
            {"the next run asks again", {}, 2, {false, false}},
            {"yes for the first", {MessageAnswer::Yes}, 2, {true, false}},
            {"no, then yes", {MessageAnswer::No, MessageAnswer::Yes}, 2, {false, true}},
        };
        for (const Case& c : cases) {
            qInfo() << c.name;
            for (const QString& output : outputs) {
                // Earlier outputs are removed, so each existence check reflects this case only.
                QFile::remove(output);
            }
            form.frmElab()->lstLog()->clearLog();
            MessageBox::takeShown();
            for (const QString& archive : archives) {
                AggiungiLstVw(form.files(), Files::native(archive));
            }
            // Answers are queued before the run and taken in order; a question beyond them gets
            // No, which is why the empty list gives two questions and no output.
            for (const MessageAnswer answer : c.answers) {
                MessageBox::setNextAnswer(answer);
            }
            FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
            form.frmElab()->cmdDeCry()->click();

            const std::vector<Message> shown = MessageBox::takeShown();
            // Yes to All answers both files after one question; every other case asks once per
            // file, so twice.
            QCOMPARE(static_cast<int>(shown.size()), c.questions);
            const QString question = QString::fromStdString(shown.front().text);
            QVERIFY2(question.contains(QStringLiteral("The key of ")) &&
                         question.contains(
                             QStringLiteral(" asks for 8 MiB and 4 passes. Derive it anyway?")),
                     qPrintable(question));
            // The first question offers Yes, Yes to All and No.
            QVERIFY(shown.front().buttons == MessageButtons::YesYesToAllNo);
            const QStringList log = Log(form);
            for (int i = 0; i < 2; ++i) {
                const QString archive = QDir::toNativeSeparators(archives[i]);
                // A decrypted file gets this whole line, matched exactly by contains(). A skipped
                // file's line follows a time and ": ", so filter() matches it as a substring.
                const QString derived =
                    archive + QStringLiteral(
                                  " asks for a key derivation of 8 MiB and 4 passes, "
                                  "more than Tarvok writes (256 MiB, 3 passes)");
                const QString skipped =
                    QStringLiteral(": ") + archive +
                    QStringLiteral(
                        " was not decrypted: it asks for 8 MiB and 4 passes to derive "
                        "its key, more than Tarvok writes (256 MiB, 3 passes)");
                QCOMPARE(log.contains(derived), c.decrypted[i]);
                QCOMPARE(!log.filter(skipped).isEmpty(), !c.decrypted[i]);
                QCOMPARE(QFile::exists(outputs[i]), c.decrypted[i]);
                // The archive stays whether or not it was decrypted.
                QVERIFY(QFile::exists(archives[i]));
            }
            // The window's line names no command-line option.
            QVERIFY2(log.filter(QStringLiteral("--allow-costly-keys")).isEmpty(),
                     "the window's line names no option of the command line");
        }
        TestSettings().clear();
    }

    // Upgrading through the list's context menu: only the selected archives, in place, under
    // the password typed once; a selected plain file is named as skipped; every item stays in
    // the list and shows its file as it is now.
    void upgradeSelectedArchivesInPlace() {
        Files files;
        // 2900 bytes make a 1.0 archive of just over 3 KiB and a Tarvok 2 file of just under, so
        // the size column shows whether the row followed the file.
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 2900);
        const QString beta = files.write(QStringLiteral("beta.bin"), 70000);
        const QString gone = files.write(QStringLiteral("gone.txt"), 10);
        const QString delta = files.write(QStringLiteral("delta.txt"), 10);
        const QByteArray alphaBytes = Files::read(alpha);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        form.session().formats.tvk2Written() = tvk2::WriteParameters{{1, tvk2::kMinMemoryKiB}, 16};
        MakeTvk1Archives(form, {alpha, beta, gone, delta});
        const QString alphaTvk = Archive(files, QStringLiteral("alpha"));
        const QString betaTvk = Archive(files, QStringLiteral("beta"));
        const QString goneTvk = Archive(files, QStringLiteral("gone"));
        const QString deltaTvk = Archive(files, QStringLiteral("delta"));
        const QByteArray deltaBefore = Files::read(deltaTvk);
        const QByteArray plainBefore = Files::read(beta);
        // The list order is alphaTvk, the plain beta, betaTvk, deltaTvk, goneTvk; Select and the
        // size check below rely on it.
        for (const QString& path : {alphaTvk, beta, betaTvk, deltaTvk, goneTvk}) {
            AggiungiLstVw(form.files(), Files::native(path));
        }
        FileListView& view = *form.frmElab()->lstVwFile();
        // Column 2 shows the size in KiB. Row 0 is alpha's archive, read before the upgrade.
        const QString alphaKbyteBefore = view.topLevelItem(0)->text(2);
        QAction* popUpgrade = view.popUpgrade();

        // A selection holding only a plain file leaves Upgrade disabled; once archives are among
        // the selection it is enabled. deltaTvk stays unselected.
        Select(form, {beta});
        QVERIFY(!popUpgrade->isEnabled());
        Select(form, {alphaTvk, beta, betaTvk, goneTvk});
        QVERIFY(popUpgrade->isEnabled());

        bool enabledDuring = true;
        // Starts true and is ANDed at every "Upgrading" line, so it ends false if the action was
        // disabled while any file was in hand.
        connect(form.frmElab()->lstLog()->model(), &QAbstractItemModel::rowsInserted, &form, [&] {
            if (Log(form).last().startsWith(QStringLiteral("Upgrading"))) {
                enabledDuring = enabledDuring && popUpgrade->isEnabled();
            }
        });
        bool deleteOffered = true;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            // The upgrade's password dialog must not offer to delete the source.
            deleteOffered = dialog.findChild<QWidget*>(QStringLiteral("chkDelFile"))->isVisible();
            // Gone before the run starts: it leaves the list with a line, as in the other runs.
            QVERIFY(QFile::remove(goneTvk));
            FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
        });
        // The spy counts runFinished, which must fire exactly once for the run.
        QSignalSpy finished(&form, &Form1::runFinished);
        popUpgrade->trigger();

        QCOMPARE(finished.count(), 1);
        QVERIFY(!deleteOffered);
        QVERIFY(!enabledDuring);
        QVERIFY(MessageBox::takeShown().empty());
        // The gone archive's line comes before "Start Processing", and upgraded archives keep
        // their own path with " (Tarvok 2)" added.
        ExpectLog(Log(form),
                  {goneTvk + QStringLiteral(" no longer exists and has been removed from the list"),
                   QStringLiteral("Time: %1 - Start Processing..."),
                   QStringLiteral("Upgrading ") + alphaTvk,
                   QStringLiteral("%1: ") + alphaTvk + QStringLiteral(" Upgraded in ") + alphaTvk +
                       QStringLiteral(" (Tarvok 2)"),
                   QStringLiteral("%1: ") + beta +
                       QStringLiteral(" is not an encrypted file and has been skipped"),
                   QStringLiteral("Upgrading ") + betaTvk,
                   QStringLiteral("%1: ") + betaTvk + QStringLiteral(" Upgraded in ") + betaTvk +
                       QStringLiteral(" (Tarvok 2)"),
                   QStringLiteral("Time: %1 - Ready.")});
        QCOMPARE(Files::read(alphaTvk).left(4), kTvk2Magic);
        QCOMPARE(Files::read(betaTvk).left(4), kTvk2Magic);
        // deltaTvk was not selected and keeps its bytes; the plain beta is not touched either.
        QCOMPARE(Files::read(deltaTvk), deltaBefore);  // not selected
        QCOMPARE(Files::read(beta), plainBefore);
        // goneTvk has left the list; every other item stays, in its order.
        QCOMPARE(Items(form.files()), QStringList({alphaTvk, beta, betaTvk, deltaTvk}));
        // Integer division by 1024: 2900 bytes make a 1.0 archive just over 3072 bytes, showing 3,
        // and a Tarvok 2 file just under, showing 2, so the row must show the new figure.
        const QString alphaKbyte = QString::number(QFileInfo(alphaTvk).size() / 1024);
        QVERIFY(alphaKbyte != alphaKbyteBefore);
        QCOMPARE(view.topLevelItem(0)->text(2), alphaKbyte);
        QVERIFY(popUpgrade->isEnabled());
        QCOMPARE(form.frmExp()->height(), form.layoutValues().ExplorerHeight);
        QVERIFY(!form.session().AbortRequested);
        // The password is not kept in the session after the run.
        QVERIFY(form.session().options.Password.empty());

        // The new archive opens on its own under the same password.
        QVERIFY(QFile::remove(alpha));
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
        form.frmElab()->cmdDeCry()->click();
        QCOMPARE(Files::read(QDir(files.dir()).filePath(QStringLiteral("[Decrypted]alpha.txt"))),
                 alphaBytes);
    }

    // Verify takes the selected items and asks for the password alone; each archive gets one
    // line, in decryption's words when it fails, and nothing is written: not a file, not a
    // temporary (the folder's time would show one made and removed). Every item stays listed.
    void verifySelectedArchivesWritesNothing() {
        Files files;
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 70000);
        const QString beta = files.write(QStringLiteral("beta.txt"), 70000);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        MakeTvk1Archives(form, {alpha, beta});
        const QString alphaTvk = Archive(files, QStringLiteral("alpha"));
        const QString betaTvk = Archive(files, QStringLiteral("beta"));
        {
            // One byte of beta's payload changed: its CRC no longer holds.
            QFile file(betaTvk);
            // Reads the middle byte, seeks back because getChar advanced the position, and writes
            // it with its lowest bit flipped.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() / 2));
            char byte = 0;
            QVERIFY(file.getChar(&byte));
            QVERIFY(file.seek(file.size() / 2));
            QVERIFY(file.putChar(static_cast<char>(byte ^ 1)));
        }
        for (const QString& path : {alphaTvk, alpha, betaTvk}) {
            AggiungiLstVw(form.files(), Files::native(path));
        }
        // Lists each entry with its modification time in milliseconds, plus the folder's own time;
        // creating and removing a temporary changes the folder's time even when no file is left
        // behind.
        const auto onDisk = [&files] {
            QStringList entries;
            for (const QFileInfo& entry :
                 QDir(files.dir())
                     .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                entries << entry.fileName() + QLatin1Char(' ') +
                               entry.lastModified().toString(Qt::ISODateWithMs);
            }
            return entries << QFileInfo(files.dir()).lastModified().toString(Qt::ISODateWithMs);
        };
        const QStringList before = onDisk();
        FileListView& view = *form.frmElab()->lstVwFile();
        QAction* popVerify = view.popVerify();
        // The action's object name is checked, so the test is known to hold the Verify action.
        QCOMPARE(popVerify->objectName(), QStringLiteral("popVerify"));
        Select(form, {alpha});
        QVERIFY(!popVerify->isEnabled());
        // A plain file alone leaves Verify disabled; with archives among the selection it is
        // enabled.
        Select(form, {alphaTvk, alpha, betaTvk});
        QVERIFY(popVerify->isEnabled());

        QString title;
        QStringList shown;
        FrmPWD::setNextScript([&](FrmPWD& dialog) {
            title = dialog.windowTitle();
            // None of these widgets may be visible in Verify's dialog; a widget that does not
            // exist counts as hidden.
            for (const char* name :
                 {"txtRepeat", "Frame1", "Frame2", "FrameFormat", "chkDelFile", "cmdGenerate"}) {
                const auto* widget = dialog.findChild<QWidget*>(QLatin1String(name));
                if (widget != nullptr && widget->isVisible()) {
                    shown << QLatin1String(name);
                }
            }
            FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
        });
        QSignalSpy finished(&form, &Form1::runFinished);
        popVerify->trigger();

        QCOMPARE(finished.count(), 1);
        QCOMPARE(title, QStringLiteral("Verify"));
        QCOMPARE(shown, QStringList());
        QVERIFY(MessageBox::takeShown().empty());
        // Verify logs one line per item, with no "Verifying" line before each; the flipped byte
        // shows as a CRC mismatch.
        ExpectLog(Log(form), {QStringLiteral("Time: %1 - Start Processing..."),
                              QStringLiteral("%1: ") + alphaTvk + QStringLiteral(" verified"),
                              QStringLiteral("%1: ") + alpha +
                                  QStringLiteral(" is not an encrypted file and has been skipped"),
                              QStringLiteral("%1: ") + betaTvk +
                                  QStringLiteral(" is a corrupt archive (CRC mismatch)"),
                              QStringLiteral("Time: %1 - Ready.")});
        // The folder listing, including all modification times, must match the one taken before
        // the run.
        QCOMPARE(onDisk(), before);
        QCOMPARE(Items(form.files()), QStringList({alphaTvk, alpha, betaTvk}));
        QVERIFY(popVerify->isEnabled());
        QVERIFY(form.session().options.Password.empty());
    }

    // Stopped while the first archive is in hand, by the stop button or the close box: every
    // archive stays as it was, no temporary is left, and the items stay in the list.
    void abortLeavesEveryArchive_data() {
        // Each row runs abortLeavesEveryArchive once; byClosing picks the window's close instead
        // of the stop button.
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("stop button") << false;
        QTest::newRow("closing the window") << true;
    }
    void abortLeavesEveryArchive() {
        QFETCH(bool, byClosing);
        Files files;
        const QString alpha = files.write(QStringLiteral("alpha.txt"), 300000);
        const QString beta = files.write(QStringLiteral("beta.txt"), 1000);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        // A cheap key derivation, so the upgrade reaches its first file quickly.
        form.session().formats.tvk2Written() = tvk2::WriteParameters{{1, tvk2::kMinMemoryKiB}, 16};
        MakeTvk1Archives(form, {alpha, beta});
        const QStringList archives = {Archive(files, QStringLiteral("alpha")),
                                      Archive(files, QStringLiteral("beta"))};
        const QByteArray alphaBefore = Files::read(archives[0]);
        const QByteArray betaBefore = Files::read(archives[1]);
        for (const QString& path : archives) {
            AggiungiLstVw(form.files(), Files::native(path));
        }
        // The names on disk before the run; after it the same names must be there, with no
        // temporary added.
        const QStringList onDisk = QDir(files.dir()).entryList(QDir::Files | QDir::Hidden);
        Select(form, archives);
        bool pressed = false;
        // The abort comes at the first "Upgrading" line. The log must still show the second
        // archive started and aborted too.
        AbortWhenLogged(form, QStringLiteral("Upgrading"), byClosing, pressed);
        FrmPWD::setNextScript(FrmPWD::answer(QStringLiteral("secret1"), true));
        form.frmElab()->lstVwFile()->popUpgrade()->trigger();

        QVERIFY(pressed);
        ExpectLog(
            Log(form),
            {QStringLiteral("Time: %1 - Start Processing..."),
             QStringLiteral("Upgrading ") + archives[0], QStringLiteral("%1: Aborted Procedure"),
             QStringLiteral("Upgrading ") + archives[1], QStringLiteral("%1: Aborted Procedure"),
             QStringLiteral("Time: %1 - Ready.")});
        QCOMPARE(Files::read(archives[0]), alphaBefore);
        QCOMPARE(Files::read(archives[1]), betaBefore);
        QCOMPARE(QDir(files.dir()).entryList(QDir::Files | QDir::Hidden), onDisk);
        // Both archives stay listed, in their order, even though neither was processed.
        QCOMPARE(Items(form.files()), archives);
        QVERIFY(!form.session().AbortRequested);
        QCOMPARE(form.isVisible(), !byClosing);
    }
    void folderTreeRoundTrips_data() {
        // strong picks the format, destination sends the outputs to a chosen folder instead of
        // beside the sources, and deleteSource ticks the delete box when encrypting.
        QTest::addColumn<bool>("strong");
        QTest::addColumn<bool>("destination");
        QTest::addColumn<bool>("deleteSource");
        QTest::newRow("1.0 into a destination") << false << true << false;
        QTest::newRow("Tarvok 2 into a destination, deleting") << true << true << true;
        QTest::newRow("1.0 beside the sources, deleting") << false << false << true;
    }

    // Add Folder with Subfolders, EnCrypt; the archives' folder added the same way, DeCrypt: the
    // same files in the same folders, and with delete source no folder gone.
    void folderTreeRoundTrips() {
        QFETCH(bool, strong);
        QFETCH(bool, destination);
        QFETCH(bool, deleteSource);
        Files files;
        files.folder(QStringLiteral("src/A/b/c"));
        // Four files at three depths, one of them empty. The QMap keeps them sorted by relative
        // path.
        const QMap<QString, qint64> sizes = {{QStringLiteral("top.txt"), 11},
                                             {QStringLiteral("b/mid.bin"), 70000},
                                             {QStringLiteral("b/c/deep.txt"), 0},
                                             {QStringLiteral("b/c/other.doc"), 4096}};
        const QString source = QDir(files.dir()).filePath(QStringLiteral("src/A"));
        QMap<QString, QByteArray> contents;
        for (auto it = sizes.begin(); it != sizes.end(); ++it) {
            contents[it.key()] =
                Files::read(files.write(QStringLiteral("src/A/") + it.key(), it.value()));
        }
        // D receives the archives and E the decrypted files when a destination is used.
        const QString outputs = files.folder(QStringLiteral("D"));
        const QString back = files.folder(QStringLiteral("E"));
        Form1 form;
        QVERIFY(form.startUp(""));
        form.session().formats.tvk2Written() = tvk2::WriteParameters{{1, tvk2::kMinMemoryKiB}, 16};
        // Builds a dialog script. It captures by value because it runs later, inside the button's
        // click; chooseFormat is passed as true only for the encryption run.
        const auto options = [&](const QString& folder, bool remove, bool chooseFormat) {
            return [=](FrmPWD& dialog) {
                if (chooseFormat) {
                    dialog
                        .findChild<QRadioButton*>(strong ? QStringLiteral("optStrong")
                                                         : QStringLiteral("optCompatible"))
                        ->click();
                }
                if (destination) {
                    // The folder chooser's script is queued before cmdFolder is clicked, since
                    // that click opens the chooser inside the dialog.
                    dialog.findChild<QRadioButton*>(QStringLiteral("optUniquePath"))->click();
                    FrmPath::setNextScript(FrmPath::choose(folder));
                    dialog.findChild<QToolButton*>(QStringLiteral("cmdFolder"))->click();
                }
                // setChecked sets the delete box to the wanted state whatever state the dialog
                // opened with, which a click would not guarantee.
                dialog.findChild<QCheckBox*>(QStringLiteral("chkDelFile"))->setChecked(remove);
                FrmPWD::answer(QStringLiteral("secret1"), true)(dialog);
            };
        };

        form.addFolderTree(source);
        // All four files of the tree, subfolders included, are added.
        QCOMPARE(form.files().count(), std::size_t{4});
        FrmPWD::setNextScript(options(outputs, deleteSource, true));
        form.frmElab()->cmdCrypt()->click();
        QVERIFY(MessageBox::takeShown().empty());
        // With a destination the archives lie under the source folder's own name, D/A, with the
        // tree below it; otherwise they lie beside the sources.
        form.addFolderTree(destination ? QDir(outputs).filePath(QStringLiteral("A")) : source);
        FrmPWD::setNextScript(options(back, false, false));
        form.frmElab()->cmdDeCry()->click();
        QVERIFY(MessageBox::takeShown().empty());

        const QString plain = destination ? QDir(back).filePath(QStringLiteral("A")) : source;
        for (auto it = contents.begin(); it != contents.end(); ++it) {
            const QFileInfo original(QDir(source).filePath(it.key()));
            const QString decrypted =
                QDir(original.dir().path().replace(source, plain))
                    .filePath(QStringLiteral("[Decrypted]") + original.fileName());
            QCOMPARE(Files::read(decrypted), it.value());
            // Originals are gone only when deleteSource was ticked.
            QCOMPARE(original.exists(), !deleteSource);
        }
        // The deepest source folder is still there even when every file in it was deleted.
        QVERIFY(QFileInfo(QDir(source).filePath(QStringLiteral("b/c"))).isDir());
        if (destination) {
            QStringList folders;
            QDirIterator walk(plain, QDir::Dirs | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
            while (walk.hasNext()) {
                folders << QDir(plain).relativeFilePath(walk.next());
            }
            folders.sort();
            // Exactly b and b/c are made under the decrypted root: the tree is rebuilt with no
            // folder missing and none added.
            QCOMPARE(folders, (QStringList{QStringLiteral("b"), QStringLiteral("b/c")}));
        }
    }
};

// Returns a newly allocated RunTest and keeps no pointer to it.
QObject* NewRunTest() {
    return new RunTest;
}

}  // namespace tarvok::gui::test

#include "RunTest.moc"
