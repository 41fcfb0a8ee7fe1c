// The window without runs: start-up, the command line, both layouts, the timer's tick, Save Log,
// the abort flag and the single instance.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "GuiFixture.h"
#include "dialogs/MessageBox.h"
#include "dialogs/SaveDialog.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"
#include "mainwindow/ProgressBand.h"
#include "mainwindow/SaveLog.h"
#include "mainwindow/SingleInstance.h"
#include "os/LocalTime.h"
#include "runs/Progress.h"
#include "widgets/HoverButton.h"
#include "widgets/ScreenFit.h"
#include "widgets/Twips.h"

namespace tarvok::gui::test {

namespace {

// The bottom edge of a child in the window's coordinates.
int BottomInWindow(const QWidget& child, const QWidget& window) {
    // Mapping the point at the child's own height gives the first row below it, so a child at y
    // 100 with height 50 yields 150; callers compare this with the window's height, so a child
    // ending exactly at the lower edge still counts as inside.
    return child.mapTo(&window, QPoint(0, child.height())).y();
}

}  // namespace

// Each private slot is one Qt Test case, and init runs before every one of them; NewMainWindowTest
// hands a fresh instance to the runner.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Drains what MessageBox has recorded, so each test's takeShown checks see only the messages
    // raised by that test.
    void init() { MessageBox::takeShown(); }

    // On a screen of 1366x768 at scale 2 the window fits the free area, in both layouts, and
    // every control the keys reach can be scrolled whole into view; with room it is as designed.
    void fitsASmallScreenWithEveryControlReachable() {
        Form1 form;
        // An empty command line starts the window with no files listed.
        QVERIFY(form.startUp(""));
        form.show();
        // The focus given to each control below only takes effect in the active window, so the
        // test waits for activation first, up to qWaitFor's default timeout.
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));
        // Taken before any fitting, so the end of the test can check that a large area restores
        // exactly this size.
        const QSize designed = form.size();
        // The free area in logical pixels: 1366/2 by 768/2, that is 683 by 384.
        const QRect small(0, 0, 1366 / 2, 768 / 2);
        ProcessingFrame& elab = *form.frmElab();
        // Focus lets the window scroll the control into view, and processEvents lets that
        // scrolling happen before the visible region is measured.
        const auto shownWhole = [&](QWidget* control) {
            control->setFocus();
            QCoreApplication::processEvents();
            // Its own children cover the inside of a list; its edges show where it is cut.
            return control->visibleRegion().boundingRect() == control->rect();
        };
        // The first pass checks the idle layout; the second enters processing once and stays
        // there, so only its controls are checked on that pass.
        for (const bool processing : {false, true}) {
            if (processing) {
                form.viewEvent(ViewEvent::EnterProcessingIntoSafe);
            }
            // The window is fitted again on each pass because entering processing changes the
            // layout's heights.
            FitWindowTo(form, small);
            QCoreApplication::processEvents();
            // The frame margins are added on every side, so the check covers the decorated window
            // and not only its client area.
            const QRect frame(form.pos(), form.size().grownBy(FrameMarginsOf(form)));
            QVERIFY2(small.contains(frame),
                     qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
            QList<QWidget*> controls = {elab.lstLog(), elab.lstVwFile()};
            if (processing) {
                controls << elab.band()->cmdStop();
            } else {
                // These controls are checked only when idle, because processing disables them.
                controls << elab.cmdCrypt() << elab.cmdDeCry()
                         << form.frmExp()->expList()->currentView();
            }
            for (QWidget* control : controls) {
                QVERIFY2(shownWhole(control), qPrintable(control->objectName()));
            }
        }
        form.viewEvent(ViewEvent::LeaveProcessing);
        // An area far larger than the design must bring back the designed size, so fitting never
        // leaves the window shrunk.
        FitWindowTo(form, QRect(0, 0, 4000, 3000));
        QCOMPARE(form.size(), designed);
    }

    void startsEmptyInTheDesignedLayout() {
        Form1 form;
        QVERIFY(form.startUp(""));
        ProgressBand& band = *form.frmElab()->band();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarvok 1.0"));
        QCOMPARE(form.files().count(), std::size_t{0});
        QCOMPARE(form.frmElab()->lstLog()->count(), 0);
        QVERIFY(!form.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        // Timer1 exists but is stopped at start, with a 750 ms period.
        QCOMPARE(form.findChild<QTimer*>(QStringLiteral("Timer1"))->interval(), 750);
        QCOMPARE(band.barra()->value(), 0);
        QCOMPARE(band.lblStatus()->text(), QStringLiteral("."));
        QVERIFY(!form.session().AbortRequested);
        // All five animation pictures, indices 0 to 4, start hidden.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(band.anFly(i)->isHidden());
        }

        // The design is measured in twips; Px and TwipsRect turn those measures into the pixel
        // values the widgets carry.
        QCOMPARE(form.size(), QSize(Px(9315), Px(6060)));
        QCOMPARE(form.frmExp()->geometry(), TwipsRect(45, 45, 9195, 3090));
        QCOMPARE(form.frmElab()->geometry(), TwipsRect(90, 3240, 9150, 4065));
        QCOMPARE(form.frmElab()->title(), QStringLiteral("Processing Files"));
        // The progress band lies below the window's lower edge until a run starts.
        QVERIFY(band.barra()->mapTo(&form, QPoint(0, 0)).y() >= form.height());
        QVERIFY(BottomInWindow(*form.frmElab()->lstLog(), form) <= form.height());

        const Form1::LayoutValues& values = form.layoutValues();
        // Worked out: ElabTopOffset is the gap of 3240 - 3090 = 150 twips between the two frames,
        // and WindowBaseHeight is 6060 - 3090 = 2970 twips, the window without the explorer.
        QCOMPARE(values.ExplorerHeight, Px(3090));
        QCOMPARE(values.ElabTopOffset, Px(3240) - Px(3090));
        QCOMPARE(values.WindowBaseHeight, Px(6060) - Px(3090));
        QCOMPARE(values.FolderHomeLeft, Px(3000));
        QCOMPARE(values.SafeHomeLeft, Px(5370));

        for (const char* name : {"cmdCrypt", "cmdDeCry", "lstVwFile", "lstLog", "barra",
                                 "lblStatus", "cmdStop", "anFold", "anSafe", "toolExp", "ExpTree",
                                 "ExpList", "Image1", "Image2", "Picture1", "Picture2"}) {
            // Each control is looked up by its objectName, so renaming one breaks this check.
            QVERIFY2(form.findChild<QWidget*>(QLatin1String(name)) != nullptr, name);
        }
        QCOMPARE(band.cmdStop()->toolTip(), QStringLiteral("Abort the Procedure!"));
        QCOMPARE(band.barra()->toolTip(), QStringLiteral("Elaboration Progess"));
    }

    // The whole argument text is one path.
    void commandLinePath_data() {
        // %1 stands for the temporary folder; only a single existing, visible file, even one with
        // a blank in its name, is added, while folders, two paths, quotes, hidden and missing
        // files add nothing.
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("added");
        QTest::newRow("one file") << "%1/plain.txt" << true;
        QTest::newRow("a name with a blank") << "%1/two words.txt" << true;
        QTest::newRow("a folder") << "%1/folder" << false;
        QTest::newRow("two paths") << "%1/plain.txt %1/other.txt" << false;
        QTest::newRow("quoted path") << "\"%1/plain.txt\"" << false;
        QTest::newRow("hidden file") << "%1/.hidden" << false;
        QTest::newRow("missing file") << "%1/missing.txt" << false;
    }
    void commandLinePath() {
        QFETCH(QString, commandLine);
        QFETCH(bool, added);
        Files files;
        files.write(QStringLiteral("plain.txt"), 3);
        files.write(QStringLiteral("other.txt"), 3);
        files.write(QStringLiteral("two words.txt"), 3);
        Files::hide(files.write(QStringLiteral(".hidden"), 3));
        files.folder(QStringLiteral("folder"));
        // arg fills every %1, so the "two paths" row gets the folder twice.
        const QString text = commandLine.arg(files.dir());
        Form1 form;
        QVERIFY(form.startUp(Files::native(text)));
        QCOMPARE(form.files().count(), std::size_t{added ? 1u : 0u});
        if (added) {
            // The stored path is the whole argument text in native separators.
            QCOMPARE(QString::fromUtf8(form.files().text(0)), QDir::toNativeSeparators(text));
        }
        // Rejected arguments are dropped without any message box.
        QVERIFY(MessageBox::takeShown().empty());
    }

    void processingModeAndBack_data() {
        QTest::addColumn<bool>("decrypting");
        QTest::newRow("encrypting") << false;
        QTest::newRow("decrypting") << true;
    }
    void processingModeAndBack() {
        QFETCH(bool, decrypting);
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        ProcessingFrame& elab = *form.frmElab();
        ProgressBand& band = *elab.band();
        // A copy taken before the layout changes, because the checks compare against the idle
        // values.
        const Form1::LayoutValues values = form.layoutValues();

        form.viewEvent(decrypting ? ViewEvent::EnterProcessingOutOfSafe
                                  : ViewEvent::EnterProcessingIntoSafe);
        QCOMPARE(form.frmExp()->height(), Px(10));
        QCOMPARE(elab.y(), values.ElabTopOffset + Px(10));
        // In processing the window is the base height plus 1100 twips for the band, while the
        // explorer is held at 10.
        QCOMPARE(form.height(), values.WindowBaseHeight + Px(1100));
        for (QWidget* band_part : std::initializer_list<QWidget*>{
                 band.barra(), band.lblStatus(), band.cmdStop(), band.anFold(), band.anSafe()}) {
            QVERIFY2(BottomInWindow(*band_part, form) <= form.height(),
                     qPrintable(band_part->objectName()));
        }
        QVERIFY(!elab.cmdCrypt()->isEnabled());
        QVERIFY(!elab.cmdDeCry()->isEnabled());
        QVERIFY(!elab.lstVwFile()->isEnabled());
        QVERIFY(!form.frmExp()->toolExp()->isEnabled());
        QVERIFY(band.cmdStop()->isEnabled());
        // The document always flies rightwards: from the folder when encrypting, from the safe
        // when decrypting.
        QCOMPARE(band.anFold()->x(), decrypting ? values.SafeHomeLeft : values.FolderHomeLeft);
        QCOMPARE(band.anSafe()->x(), decrypting ? values.FolderHomeLeft : values.SafeHomeLeft);

        // A progress caption is set so the next step can show that leaving processing restores the
        // plain title.
        form.setWindowTitle(QStringLiteral("Tarvok 1.0 - 40%"));
        form.viewEvent(ViewEvent::LeaveProcessing);
        QCOMPARE(form.frmExp()->geometry(), TwipsRect(45, 45, 9195, 3090));
        QCOMPARE(elab.geometry(), TwipsRect(90, 3240, 9150, 4065));
        QCOMPARE(form.size(), QSize(Px(9315), Px(6060)));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarvok 1.0"));
        QVERIFY(elab.cmdCrypt()->isEnabled());
        QVERIFY(elab.cmdDeCry()->isEnabled());
        QVERIFY(elab.lstVwFile()->isEnabled());
        QVERIFY(form.frmExp()->toolExp()->isEnabled());
    }

    void timerTicksShowProgressEstimateAndAnimation() {
        Form1 form;
        QVERIFY(form.startUp(""));
        auto* timer1 = form.findChild<QTimer*>(QStringLiteral("Timer1"));
        // Timer1 starts and stops on these events; the rest of the test calls timer1Tick by hand,
        // so the number of ticks is exact.
        form.viewEvent(ViewEvent::TimerOn);
        QVERIFY(timer1->isActive());
        form.viewEvent(ViewEvent::TimerOff);
        QVERIFY(!timer1->isActive());

        const WallClock::time_point start = WallClock::now();
        // With the clock pinned, elapsed time is fixed at the 51 seconds set below.
        form.setClock([start] { return start; });
        RunCounters& counters = form.session().counters;
        counters.RunStart = SecondsOfDay(start) - 51;
        // Progress counts finished bytes plus the open input's position: (400 + 100) / 1000 gives
        // the 50% checked below.
        counters.TotalBytes = 1000;
        counters.BytesFinished = 400;
        counters.inputPosition = 100;
        counters.inputOpen = true;
        ProgressBand& band = *form.frmElab()->band();

        // From start-up the pictures go 1, 2, 3, 4, none, 0, 1.
        const int expected[] = {1, 2, 3, 4, -1, 0, 1};
        for (int shown : expected) {
            form.timer1Tick();
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(band.anFly(i)->isVisibleTo(form.frmElab()), i == shown);
            }
        }
        QCOMPARE(band.barra()->value(), 50);
        QCOMPARE(band.lblStatus()->text().toStdString(), EstimateText(50, 51));
        QCOMPARE(form.windowTitle().toStdString(), RunCaption(50));

        // Decryption may pass 100: the bar stops there, its text does not.
        counters.BytesFinished = 1500;
        form.timer1Tick();
        QCOMPARE(band.barra()->value(), 100);
        QCOMPARE(band.barra()->text().toStdString(), BarCaption(160));

        // ProgressToZero empties the bar outside any tick.
        form.viewEvent(ViewEvent::ProgressToZero);
        QCOMPARE(band.barra()->value(), 0);
    }

    void stopAndCloseRaiseTheAbortFlag() {
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        form.frmElab()->band()->cmdStop()->click();
        // A second click leaves the flag raised, so stop does not toggle it.
        form.frmElab()->band()->cmdStop()->click();
        QVERIFY(form.session().AbortRequested);
        // Cleared by hand so the check below shows that closing raises it on its own.
        form.session().AbortRequested = false;
        // close still succeeds and hides the window after raising the flag.
        QVERIFY(form.close());
        QVERIFY(form.session().AbortRequested);
        QVERIFY(!form.isVisible());
    }

    void saveLog() {
        Files files;
        Form1 form;
        QVERIFY(form.startUp(""));
        const QString target = QDir(files.dir()).filePath(QStringLiteral("saved.txt"));
        QStringList opened;
        SetLogOpener([&opened](const QString& path) {
            opened << path;
            return true;
        });
        // Tool button 4 is the toolbar's Save Log.
        QAction* save = form.frmExp()->toolExp()->button(4);
        form.appendLog("Time: 10:00:00 - Start Processing...");
        // A name with a line break, a C1 control and a bidirectional override: one entry, one
        // line when saved, the controls escaped and the override kept as it is.
        form.appendLog("a.tvk\n10:00:00: b.tvk Decrypted in b\xC2\x85\xE2\x80\xAE");
        QCOMPARE(form.frmElab()->lstLog()->count(), 2);
        QCOMPARE(form.frmElab()->lstLog()->item(1)->text(),
                 QString::fromUtf8("a.tvk\\x0A10:00:00: b.tvk Decrypted in b\\u0085\xE2\x80\xAE"));

        // Cancelled: nothing written, nothing asked.
        const QString cwdLog = QDir::current().filePath(QStringLiteral("TvkLog.txt"));
        // Recorded first, so the check only proves that cancelling created no TvkLog.txt in the
        // current folder.
        const bool cwdLogExisted = QFile::exists(cwdLog);
        SaveDialog::setNextFileName(QString());
        save->trigger();
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QFile::exists(cwdLog), cwdLogExisted);
        QVERIFY(MessageBox::takeShown().empty());

        // Accepted, answered No; then again to the same name, answered Yes.
        SaveDialog::setNextFileName(target);
        save->trigger();
        const QByteArray text = Files::read(target);
        QVERIFY(text.startsWith("TVK Log. Date : "));
        QVERIFY(
            text.endsWith("\r\nTime: 10:00:00 - Start Processing...\r\na.tvk\\x0A10:00:00: "
                          "b.tvk Decrypted in b\\u0085\xE2\x80\xAE\r\n"));
        // Three CRLFs, for the header and the two entries, and no other '\n', so the escaped break
        // added no line.
        QCOMPARE(text.count("\r\n"), 3);
        QCOMPARE(text.count('\n'), 3);
        std::vector<Message> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(shown[0].text),
                 QStringLiteral("Log Saved. Do you want to Open the Log File?"));
        // No answer is queued, so the question gets No and nothing is opened.
        QVERIFY(shown[0].buttons == MessageButtons::YesNo);
        QVERIFY(shown[0].icon == MessageIcon::Question);
        QVERIFY(opened.isEmpty());

        form.appendLog("third");
        SaveDialog::setNextFileName(target);
        MessageBox::setNextAnswer(MessageAnswer::Yes);
        save->trigger();
        // Saving to the same name again writes the new entry at the end.
        QVERIFY(Files::read(target).endsWith("\r\nthird\r\n"));
        // Answering Yes hands the saved path, and only that, to the log opener.
        QCOMPARE(opened, QStringList({target}));

        // A file that cannot be written: a message, no question.
        MessageBox::takeShown();
        // The parent folders do not exist, so the write fails.
        SaveDialog::setNextFileName(QDir(files.dir()).filePath(QStringLiteral("no/such/dir.txt")));
        save->trigger();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), std::size_t{1});
        // A failed write gets an OK-only message and no question about opening.
        QVERIFY(shown[0].buttons == MessageButtons::Ok);
        SetLogOpener(nullptr);
    }

    // The core's waits (after a wrong password) sleep in the pump: events still arrive, and
    // the pump comes back on time even when nothing happens.
    void pumpWaitsBoundedAndDeliversEvents() {
        Form1 form;
        QVERIFY(form.startUp(""));
        bool fired = false;
        QTimer::singleShot(20, &form, [&fired] { fired = true; });
        QElapsedTimer clock;
        clock.start();
        // Each pump waits at most 500 ms; the loop gives up after 2 s, so a pump that never
        // returns early fails the test instead of hanging it.
        while (!fired && clock.elapsed() < 2000) {
            form.pumpEvents(500);
        }
        QVERIFY(fired);
        clock.restart();
        // Nothing is pending here, so this pump must come back on its own, well under a second.
        form.pumpEvents(100);
        QVERIFY(clock.elapsed() < 1000);
    }

    void aSecondInstanceIsRefused() {
        Files files;
        {
            SingleInstance first(files.dir());
            QVERIFY(first.acquire());
            // The folder is already held by the first instance, so this claim fails.
            SingleInstance second(files.dir());
            QVERIFY(!second.acquire());
        }
        // Leaving the block destroys both objects, which frees the folder for a new claim.
        SingleInstance afterwards(files.dir());
        QVERIFY(afterwards.acquire());
    }
};

QObject* NewMainWindowTest() {
    // Returns a new object that the caller takes ownership of.
    return new MainWindowTest;
}

}  // namespace tarvok::gui::test

#include "MainWindowTest.moc"
