#include "mainwindow/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "common/FatalReport.h"
#include "dialogs/AboutBox.h"
#include "dialogs/HelpBox.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PasswordDialog.h"
#include "fileops/GroupCommit.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/ExplorerTree.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindowAccessible.h"
#include "mainwindow/ProcessingFrame.h"
#include "mainwindow/ProgressBand.h"
#include "mainwindow/RefusedName.h"
#include "mainwindow/RunFocus.h"
#include "mainwindow/SaveLog.h"
#include "os/LocalTime.h"
#include "os/Paths.h"
#include "runs/BatchRun.h"
#include "runs/Progress.h"
#include "widgets/Announcer.h"
#include "widgets/DesignedCanvas.h"
#include "widgets/EventPump.h"
#include "widgets/FitScrollArea.h"
#include "widgets/FocusRing.h"
#include "widgets/HoverButton.h"
#include "widgets/Images.h"
#include "widgets/ProductTexts.h"
#include "widgets/ScreenFit.h"
#include "widgets/SystemPath.h"
#include "widgets/Twips.h"

namespace tarvok::gui {

namespace {

constexpr const char* kFoldersDroppedLine =
    "Folders are not added by dropping them: use Add Folder with Subfolders in the folder tree";

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
    MainWindowAccessible::install();
    InitImages();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QLatin1String(kWindowCaption));
    setWindowIcon(ImageIcon(QStringLiteral("Lock")));
    // The designed places assume a small dialog font.
    QFont small = font();
    small.setPointSizeF(8.0);
    setFont(small);

    // The designed window, at its designed size, inside a body that scrolls where the screen's
    // free area is smaller (1366x768 at scale 2): there the window fits the screen and every
    // control stays reachable; everywhere else it looks as designed.
    canvas_ = new DesignedCanvas;
    canvas_->setFixedSize(Px(9315), Px(6060));
    frmExp_ = new ExplorerFrame(canvas_);
    frmExp_->setGeometry(TwipsRect(45, 45, 9195, 3090));
    frmElab_ = new ProcessingFrame(files_, canvas_);
    frmElab_->setGeometry(TwipsRect(90, 3240, 9150, 4065));
    treeFill_ = std::make_unique<FolderTreeFill>(files_, *frmElab_->lstVwFile());
    intake_ = std::make_unique<PathIntake>(files_, *frmElab_->lstVwFile());
    runFocus_ = std::make_unique<RunFocus>(*this, *band().cmdStop(), *frmElab_->cmdCrypt());
    body_ = new FitScrollArea(canvas_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->activate();
    new ScreenFit(this);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(750);
    // Someone is there to ask before a key of minutes is derived.
    session_.costlyKeys = CostlyKeys::Ask;

    connect(frmElab_->cmdCrypt(), &QPushButton::clicked, this,
            [this] { runBatch(RunKind::Encrypt); });
    connect(frmElab_->cmdDeCry(), &QPushButton::clicked, this,
            [this] { runBatch(RunKind::Decrypt); });
    connect(frmElab_->lstVwFile()->popUpgrade(), &QAction::triggered, this,
            &Form1::upgradeSelected);
    connect(frmElab_->lstVwFile()->popVerify(), &QAction::triggered, this, &Form1::verifySelected);
    connect(frmElab_->lstVwFile(), &FileListView::foldersDropped, this,
            [this] { appendLog(kFoldersDroppedLine); });
    connect(band().cmdStop(), &QPushButton::clicked, this,
            [this] { session_.AbortRequested = true; });
    // Escape during a run is the stop button; outside a run it is left to whoever has focus.
    abortKey_ = new QShortcut(QKeySequence::Cancel, this);
    abortKey_->setObjectName(QStringLiteral("abortKey"));
    abortKey_->setEnabled(false);
    connect(abortKey_, &QShortcut::activated, band().cmdStop(), &QPushButton::click);
    connect(timer1_, &QTimer::timeout, this, &Form1::timer1Tick);

    ExpToolBar* toolExp = frmExp_->toolExp();
    connect(toolExp, &ExpToolBar::buttonClick, this, &Form1::toolExpButtonClick);
    connect(toolExp, &ExpToolBar::buttonMenuClick, this, [this](int index) {
        if (!running_) {
            frmExp_->expList()->setViewMode(static_cast<std::int16_t>(index));
        }
    });
    // The drop-down's entries are not on screen until it opens: as the window's own actions their
    // shortcuts work at any time.
    for (int entry = 1; entry <= 4; ++entry) {
        addAction(toolExp->dropDownEntry(entry));
    }
    connect(frmExp_->expList(), &ExplorerList::ItemClicked, this, &Form1::expListItemClick);
    connect(frmExp_->expTree(), &ExplorerTree::addFolderWithSubfolders, this,
            &Form1::addFolderTree);
    connect(frmExp_, &ExplorerFrame::image1DoubleClicked, this,
            [this] { FrmAbout1::showFor(this); });

    frmExp_->openAt(QDir::currentPath());
    focusRing_ = new FocusRing(this);
    announcer_ = new Announcer(this);
    tellAdded_ = new QTimer(this);
    tellAdded_->setSingleShot(true);
    tellAdded_->setInterval(0);
    connect(tellAdded_, &QTimer::timeout, this,
            [this] { announceAdded(std::exchange(addedByClicks_, 0)); });
}

void Form1::announceAdded(std::size_t added) {
    if (added > 0) {
        announcer_->announce(added == 1 ? QStringLiteral("1 file added")
                                        : QStringLiteral("%1 files added").arg(added));
    }
}

void Form1::announceRunOutcome() {
    // What the run came to: its last line before "Ready.", which every run ends with.
    const std::vector<std::string>& log = frmElab_->lstLog()->entries();
    if (log.size() >= 2) {
        announcer_->announce(QString::fromStdString(log[log.size() - 2]) +
                             QStringLiteral(" Ready."));
    }
}

Form1::~Form1() = default;

bool Form1::startUp(const std::string& commandLine) {
    try {
        // The whole argument text is one path: quotes stay, blanks do not split it.
        if (!commandLine.empty()) {
            AggiungiLstVw(files_, commandLine);
        }
        FlyStep_ = 0;
        layout_.ExplorerHeight = frmExp_->height();
        layout_.ElabTopOffset = frmElab_->y() - layout_.ExplorerHeight;
        layout_.WindowBaseHeight = canvas_->height() - layout_.ExplorerHeight;
        layout_.FolderHomeLeft = band().anFold()->x();
        layout_.SafeHomeLeft = band().anSafe()->x();
        timer1_->stop();
        band().progressToZero();
        lastPercent_ = 0;
        session_.AbortRequested = false;
        frmElab_->lstLog()->clearLog();
    } catch (const std::exception& error) {
        FatalError(*this, std::string(error.what()) + " in procedura Load Form1");
        return false;
    }
    return true;
}

bool Form1::startUp(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1) {
        return startUp(arguments.front());
    }
    if (!startUp(std::string())) {
        return false;
    }
    addPaths(arguments);
    return true;
}

void Form1::addPaths(const std::vector<std::string>& paths) {
    intake_->add(paths);
}

void Form1::takeHandedOverPaths(const QByteArrayList& paths) {
    std::vector<std::string> added;
    for (const QByteArray& path : paths) {
        added.push_back(path.toStdString());
    }
    const std::size_t before = files_.count();
    addPaths(added);
    announceAdded(files_.count() - before);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void Form1::addFolderTree(const QString& folder) {
    if (running_ || treeFill_->walking()) {
        return;
    }
    // Paths handed over meanwhile join the list after the walk's files.
    const PathIntake::Hold hold(*intake_);
    const std::string line = treeFill_->walk(SystemPath(folder));
    appendLog(line);
    announcer_->announce(QString::fromStdString(line));
}

void Form1::toolExpButtonClick(int index) {
    // The toolbar is disabled during a run; its shortcuts must be too.
    if (running_) {
        return;
    }
    switch (index) {
        case 1:
            frmExp_->expList()->stepViewMode();
            break;
        case 2:
            frmElab_->lstVwFile()->deleteSelected();
            break;
        case 3:
            frmElab_->lstVwFile()->clearAll();
            break;
        case 4:
            SaveLogCommand(this, *this, frmElab_->lstLog()->entries());
            break;
        case 6:
            FrmAbout1::showFor(this);
            break;
        case 7:
            ShowHelp(this);
            break;
        default:
            break;
    }
}

void Form1::expListItemClick() {
    const ExplorerList& list = *frmExp_->expList();
    const QString path = list.ClickedPath();
    const std::int32_t attributes = list.ClickedAttributes();
    // Archive bit alone: folders, read-only and hidden files add nothing, without a word.
    if (attributes == ExplorerList::kArchive && !path.isEmpty() &&
        AggiungiLstVw(files_, SystemPath(path))) {
        ++addedByClicks_;
        tellAdded_->start();
    }
}

void Form1::runBatch(RunKind kind) {
    driveRun(kind, files_);
}

void Form1::upgradeSelected() {
    runOnSelected(RunKind::Upgrade);
}

void Form1::verifySelected() {
    runOnSelected(RunKind::Verify);
}

void Form1::runOnSelected(RunKind kind) {
    FileListView& view = *frmElab_->lstVwFile();
    if (view.selectedArchives().empty()) {
        return;
    }
    // The run empties the list it is given; the window's list keeps its items. The selected
    // plain files go too, so that each of them is named as skipped.
    const std::vector<std::string> chosenPaths = view.selectedPaths();
    FileList chosen;
    for (const std::string& path : chosenPaths) {
        chosen.add(path);
    }
    // A verification changes no file: its rows have nothing to follow.
    driveRun(kind, chosen, kind == RunKind::Verify ? std::vector<std::string>{} : chosenPaths);
}

void Form1::driveRun(RunKind kind, FileList& list, const std::vector<std::string>& rowsToFollow) {
    // Paths handed over meanwhile wait: the dialog's choice and the run are for the list as is.
    const PathIntake::Hold hold(*intake_);
    // A folder walk still filling the list finishes first: the run is for the list as it ends.
    if (running_ || treeFill_->walking() || !FrmPWD::ask(this, session_.options, kind)) {
        return;
    }
    running_ = true;
    FileListView& view = *frmElab_->lstVwFile();
    view.holdLeftRows(true);
    const auto dropLeftRows = qScopeGuard([&view] { view.holdLeftRows(false); });
    RunSummary summary;
    try {
        summary = Run(session_, list, kind);
        // Rows the run was not given to remove show what it made of their files.
        if (!rowsToFollow.empty()) {
            frmElab_->lstVwFile()->followDisk({rowsToFollow.begin(), rowsToFollow.end()});
        }
    } catch (const std::exception& error) {
        const char* procedure = kind == RunKind::Encrypt   ? "cmdCrypt_Click"
                                : kind == RunKind::Decrypt ? "cmdDeCry_Click"
                                : kind == RunKind::Verify  ? "popVerify_Click"
                                                           : "popUpgrade_Click";
        // The lines files held for their group's flush come before the report.
        KeepGroupAtFatalError(session_);
        FatalError(*this, std::string("Errore: ") + error.what() + " in procedura " + procedure);
        summary.fatal = true;
    }
    running_ = false;
    itemInHand_.clear();
    if (summary.fatal) {
        endAfterFatalError();
        return;
    }
    announceRunOutcome();
    emit runFinished();
}

void Form1::endAfterFatalError() {
    // The report has been dismissed; the program ends here, leaving its files as they are.
    timer1_->stop();
    if (fatal_) {
        fatal_();
    } else {
        hide();
        QCoreApplication::exit(1);
    }
}

void Form1::appendLog(const std::string& entry) {
    frmElab_->lstLog()->append(entry);
}

void Form1::itemStarted(std::size_t /*index*/, std::size_t /*count*/, const std::string& path) {
    itemInHand_ = path;
}

void Form1::pauseStarted(std::int32_t seconds) {
    const QString name = QtPath(FileNameOf(itemInHand_));
    band().showNotice(QStringLiteral("Wrong password for %1: the run goes on in %2 seconds. "
                                     "Escape stops it.")
                          .arg(name)
                          .arg(seconds));
}

void Form1::pauseEnded() {
    band().endNotice();
}

MessageAnswer Form1::showMessage(const Message& message) {
    QWidget* over = isVisible() ? this : nullptr;
    if (running_) {
        if (const auto refused = RefusedNameOf(message, itemInHand_, session_.options.format)) {
            appendLog(refused->logLine);
            return MessageBox::show(over, refused->told);
        }
    }
    return MessageBox::show(over, message);
}

void Form1::pumpEvents(int maxWaitMs) {
    PumpEvents(maxWaitMs);
}

void Form1::viewEvent(ViewEvent event) {
    switch (event) {
        case ViewEvent::TimerOn:
            timer1_->start();
            break;
        case ViewEvent::TimerOff:
            timer1_->stop();
            break;
        case ViewEvent::ProgressToZero:
            band().progressToZero();
            lastPercent_ = 0;
            break;
        case ViewEvent::EnterProcessingIntoSafe:
            enterProcessing(Flight::IntoSafe);
            break;
        case ViewEvent::EnterProcessingOutOfSafe:
            enterProcessing(Flight::OutOfSafe);
            break;
        case ViewEvent::LeaveProcessing:
            leaveProcessing();
            break;
        case ViewEvent::DerivingKey:
            band().setDerivingKey(true);
            break;
        case ViewEvent::KeyDerived:
            band().setDerivingKey(false);
            break;
    }
}

WallClock::time_point Form1::now() {
    return clock_ ? clock_() : WallClock::now();
}

void Form1::enterProcessing(Flight flight) {
    runFocus_->remember();
    band().placePictures(flight, layout_.FolderHomeLeft, layout_.SafeHomeLeft);
    // The explorer frame folds away and the processing frame moves up, bringing the progress
    // band, which lies below the window's edge in the normal layout, into view.
    frmExp_->fold();
    frmElab_->move(frmElab_->x(), layout_.ElabTopOffset + frmExp_->height());
    setDesignedHeight(layout_.WindowBaseHeight + Px(1100));
    frmElab_->setRunning(true);
    abortKey_->setEnabled(true);
    runFocus_->toStopButton();
}

void Form1::setDesignedHeight(int height) {
    canvas_->setFixedHeight(height);
    // At once: the window's size is read right after a switch of layout.
    body_->updateGeometry();
    layout()->activate();
}

void Form1::leaveProcessing() {
    frmExp_->unfold();
    frmElab_->move(frmElab_->x(), layout_.ElabTopOffset + frmExp_->height());
    setDesignedHeight(layout_.ExplorerHeight + layout_.WindowBaseHeight);
    frmElab_->setRunning(false);
    abortKey_->setEnabled(false);
    runFocus_->restore();
    setWindowTitle(QLatin1String(kWindowCaption));
}

void Form1::timer1Tick() {
    const TickView view = Tick(session_.counters, SecondsOfDay(now()), FlyStep_, lastPercent_);
    lastPercent_ = view.percent;
    band().showTick(view);
    setWindowTitle(QString::fromStdString(view.caption));
}

void Form1::closeEvent(QCloseEvent* event) {
    // Never refused: a run in progress notices the flag at its next check and winds down
    // before the program ends.
    session_.AbortRequested = true;
    treeFill_->stop();
    event->accept();
}

ProgressBand& Form1::band() const {
    return *frmElab_->band();
}

}  // namespace tarvok::gui
