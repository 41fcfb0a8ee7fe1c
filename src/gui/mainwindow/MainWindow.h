#pragma once

#include <QByteArrayList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FrontEnd.h"
#include "dialogs/PasswordDialog.h"
#include "fileops/Session.h"
#include "mainwindow/FolderTreeFill.h"
#include "mainwindow/PathIntake.h"
#include "mainwindow/ProgressBand.h"
#include "runs/BatchRun.h"
#include "runs/FileList.h"

class QShortcut;
class QTimer;

namespace tarvok::gui {

class RunFocus;

class Announcer;
class FitScrollArea;
class FocusRing;
class ProcessingFrame;
class ExplorerFrame;

// Form1: the program's window. It lays out the two frames, hands button presses to the core's
// batch runs, and is the core's front end: log, message boxes, event pump, processing view.
class Form1 : public QWidget, public FrontEnd {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up after the single-instance test: the command-line path, the layout values, the
    // timer, the bar, the abort flag, the log. False when a trapped error ended the start (the
    // report has been shown).
    bool startUp(const std::string& commandLine);
    // Start-up with the program's arguments: one argument is the whole command line, as above;
    // several are paths, each added the way a drop adds it.
    bool startUp(const std::vector<std::string>& arguments);
    // Each path joins the list the way a drop adds it (refusals are silent). While a run or its
    // password dialog is under way they wait for its end: the run reads the list.
    void addPaths(const std::vector<std::string>& paths);
    // Another start handed its paths over: they are added and the window comes to the front.
    void takeHandedOverPaths(const QByteArrayList& paths);
    // "Add Folder with Subfolders": every file under the folder that the list accepts, folder
    // by folder, and one log line with the tally. The window answers meanwhile; paths handed
    // over wait for the end, and closing the window ends the walk.
    void addFolderTree(const QString& folder);
    bool addingFolderTree() const { return treeFill_->walking(); }

    void appendLog(const std::string& entry) override;
    MessageAnswer showMessage(const Message& message) override;
    void pumpEvents(int maxWaitMs = 0) override;
    void viewEvent(ViewEvent event) override;
    // A key derivation runs off this thread: the window keeps answering meanwhile.
    bool pumpsDuringLongWork() const override { return true; }
    void itemStarted(std::size_t index, std::size_t count, const std::string& path) override;
    // The pause after a wrong password names the file on the processing view; Escape or the stop
    // button ends it at once.
    void pauseStarted(std::int32_t seconds) override;
    void pauseEnded() override;
    bool pauseCutShort() override { return session_.AbortRequested; }
    WallClock::time_point now() override;

    // The layout values measured at start-up, in logical pixels.
    struct LayoutValues {
        int ExplorerHeight = 0;
        int ElabTopOffset = 0;
        int WindowBaseHeight = 0;
        int FolderHomeLeft = 0;
        int SafeHomeLeft = 0;
    };
    const LayoutValues& layoutValues() const { return layout_; }

    Session& session() { return session_; }
    FileList& files() { return files_; }
    ExplorerFrame* frmExp() const { return frmExp_; }
    ProcessingFrame* frmElab() const { return frmElab_; }
    bool running() const { return running_; }
    FocusRing* focusRing() const { return focusRing_; }
    Announcer* announcer() const { return announcer_; }

    // Test hooks: the clock behind now(), and what happens after a fatal error (by default the
    // program ends with exit code 1).
    void setClock(std::function<WallClock::time_point()> clock) { clock_ = std::move(clock); }
    void setFatalHandler(std::function<void()> handler) { fatal_ = std::move(handler); }
    // One tick of Timer1; public so that tests need not wait for the timer.
    void timer1Tick();

signals:
    void runFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The height of the designed window, which the window takes where the screen has room.
    void setDesignedHeight(int height);
    void announceAdded(std::size_t added);
    void announceRunOutcome();
    // The toolbar's buttons by index, and a click in the explorer list.
    void toolExpButtonClick(int index);
    void expListItemClick();
    // EnCrypt and DeCrypt: the whole list.
    void runBatch(RunKind kind);
    // popUpgrade: the selected archives only; they stay in the list.
    void upgradeSelected();
    // popVerify: the selected archives, read through and checked; nothing is written and they
    // stay in the list.
    void verifySelected();
    // The run of kind over the selected items, which stay in the list.
    void runOnSelected(RunKind kind);
    // What every run shares: the password dialog, then the run over the list (which puts the
    // window into processing mode and back), one at a time; a fatal error ends the program.
    // Rows the run was not given to remove are refreshed from the disk after it.
    void driveRun(RunKind kind, FileList& list, const std::vector<std::string>& rowsToFollow = {});
    void endAfterFatalError();
    // The window's half of the core's ElabForm: the layout and enabled states of processing
    // mode, and back.
    void enterProcessing(Flight flight);
    void leaveProcessing();
    ProgressBand& band() const;

    Session session_{*this};
    FileList files_;
    QWidget* canvas_;
    FitScrollArea* body_;
    ExplorerFrame* frmExp_;
    ProcessingFrame* frmElab_;
    QTimer* timer1_;
    QShortcut* abortKey_;
    FocusRing* focusRing_;
    Announcer* announcer_;
    // Files added by clicks or keys in the folder contents since the last announcement, told
    // once the keys' items have all come.
    std::size_t addedByClicks_ = 0;
    QTimer* tellAdded_;
    LayoutValues layout_;
    std::int16_t FlyStep_ = 0;
    std::int64_t lastPercent_ = 0;
    bool running_ = false;
    // The file the run has in hand; empty outside a run.
    std::string itemInHand_;
    // A password dialog or a run is under way; paths that arrive meanwhile wait here.
    std::unique_ptr<PathIntake> intake_;
    std::unique_ptr<RunFocus> runFocus_;
    std::unique_ptr<FolderTreeFill> treeFill_;
    std::function<WallClock::time_point()> clock_;
    std::function<void()> fatal_;
};

}  // namespace tarvok::gui
