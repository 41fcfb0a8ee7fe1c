// The window among the desktop's programs: several paths on the command line, a second start
// handing its paths to the open window, a saved log that no program opens, and whole texts as
// tooltips where the window cuts them short.
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyleOptionGroupBox>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>

#include "GuiFixture.h"
#include "dialogs/MessageBox.h"
#include "dialogs/PasswordDialog.h"
#include "dialogs/SaveDialog.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/LogView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"
#include "mainwindow/ProgressBand.h"
#include "mainwindow/SaveLog.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/WindowStart.h"
#include "os/PrivateFolder.h"
#include "widgets/HoverButton.h"

namespace tarvok::gui::test {

namespace {

// A folder with one file of each kind a drop meets; names relative to it.
class DropKinds {
public:
    DropKinds() {
        files_.write(QStringLiteral("a.txt"), 3);
        files_.write(QStringLiteral("b.txt"), 3);
        files_.write(QStringLiteral("two words.txt"), 3);
        Files::hide(files_.write(QStringLiteral(".hidden"), 3));
        Files::makeReadOnly(files_.write(QStringLiteral("read-only.txt"), 3));
        files_.folder(QStringLiteral("folder"));
    }
    std::string path(const QString& name) const {
        return Files::native(QDir(files_.dir()).filePath(name));
    }
    std::vector<std::string> paths(const QStringList& names) const {
        std::vector<std::string> result;
        for (const QString& name : names) {
            result.push_back(path(name));
        }
        return result;
    }
    QByteArrayList bytes(const QStringList& names) const {
        QByteArrayList result;
        for (const std::string& one : paths(names)) {
            result << QByteArray::fromStdString(one);
        }
        return result;
    }
    const Files& files() const { return files_; }

private:
    Files files_;
};

// Every drop refusal in one list: a folder, a missing file, a hidden and a read-only one.
const QStringList kRefused = {QStringLiteral("folder"), QStringLiteral("missing.txt"),
                              QStringLiteral(".hidden"), QStringLiteral("read-only.txt")};

// Where the frame's style draws its caption, in the frame's coordinates.
QRect CaptionRect(const QGroupBox& frame) {
    QStyleOptionGroupBox option;
    option.initFrom(&frame);
    option.text = frame.title();
    option.textAlignment = frame.alignment();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                         &frame);
}

// The lightness (0 to 255) of a button's face: half-way across, above its text or picture.
int FaceLightness(QWidget& button) {
    const QImage face = button.grab().toImage();
    return face.pixelColor(QPoint(face.width() / 2, qRound(4 * face.devicePixelRatio())))
        .lightness();
}

QPalette DarkPalette() {
    QPalette dark(QColor(0x31, 0x36, 0x3b), QColor(0x2a, 0x2e, 0x32));
    dark.setColor(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
    dark.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    return dark;
}

// Shows the tooltip the view gives at the middle of the cell; empty when it gives none.
QString TooltipAt(QAbstractItemView& view, const QModelIndex& index) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000)) {
        return QStringLiteral("(the previous tooltip stayed)");
    }
    const QRect cell = view.visualRect(index).intersected(view.viewport()->rect());
    const QPoint at = cell.center();
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Puts a variable of the environment back as it was, set or not.
class Environment {
public:
    explicit Environment(const char* name)
        : name_(name), set_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
    ~Environment() {
        if (set_) {
            qputenv(name_, value_);
        } else {
            qunsetenv(name_);
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* name_;
    bool set_;
    QByteArray value_;
};

// A folder of the given kind in the fixture: its mode in octal, "other owner", "link" (to a
// private folder), "missing" or "none" (no folder given at all).
const QString kSkipped = QStringLiteral("skipped");
QString MakeFolderOfKind(Files& files, const QString& kind) {
    if (kind == QLatin1String("none")) {
        return {};
    }
    const QString folder = QDir(files.dir()).filePath(QStringLiteral("shared"));
    if (kind == QLatin1String("missing")) {
        return folder;
    }
    if (kind == QLatin1String("link")) {
        QFile::link(files.folder(QStringLiteral("private")), folder);
        return folder;
    }
    files.folder(QStringLiteral("shared"));
#ifdef _WIN32
    // A folder's privacy on Windows is its access list; owners and modes are Linux's.
    return kSkipped;
#else
    if (kind == QLatin1String("other owner")) {
        constexpr uid_t kNobody = 65534;
        return ::geteuid() == 0 && ::chown(folder.toLocal8Bit().constData(), kNobody, kNobody) == 0
                   ? folder
                   : kSkipped;
    }
    // QFile's permissions know no sticky bit; chmod does.
    ::chmod(folder.toLocal8Bit().constData(), static_cast<mode_t>(kind.toUInt(nullptr, 8)));
#endif
    return folder;
}

// A server of another user listening at `path` for as long as it lives: the socket listens
// while this process runs as nobody, so its credentials are nobody's, and never takes a
// connection. Root only: listening() is false elsewhere.
class ForeignServer {
public:
    explicit ForeignServer(const QString& path) {
#ifndef _WIN32
        constexpr uid_t kNobody = 65534;
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        if (::geteuid() != 0 || name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
            return;
        }
        address.sun_family = AF_UNIX;
        std::copy(name.begin(), name.end(), address.sun_path);
        ::unlink(name.constData());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::chown(name.constData(), kNobody, kNobody) != 0 || ::seteuid(kNobody) != 0) {
            return;
        }
        listening_ = ::listen(fd_, 4) == 0;
        // Back to root, which the saved user id allows.
        listening_ = ::seteuid(0) == 0 && listening_;
#else
        Q_UNUSED(path)
#endif
    }
    ~ForeignServer() {
#ifndef _WIN32
        if (fd_ >= 0) {
            ::close(fd_);
        }
#endif
    }
    ForeignServer(const ForeignServer&) = delete;
    ForeignServer& operator=(const ForeignServer&) = delete;
    bool listening() const {
        return listening_;
    }

private:
    int fd_ = -1;
    bool listening_ = false;
};

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init() { MessageBox::takeShown(); }

    // One argument is the whole command line, as ever; several are each added like a drop.
    void startsWithItsArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("listed");
        const QString twoWords = QStringLiteral("two words.txt");
        QTest::newRow("none") << QStringList() << QStringList();
        QTest::newRow("one, with a blank") << QStringList{twoWords} << QStringList{twoWords};
        QTest::newRow("one, refused") << QStringList{QStringLiteral("folder")} << QStringList();
        QTest::newRow("several, in order, the same one twice")
            << QStringList{"b.txt", twoWords, "a.txt", "b.txt"}
            << QStringList{"b.txt", twoWords, "a.txt", "b.txt"};
        QTest::newRow("several among every refusal")
            << (QStringList{"a.txt"} + kRefused + QStringList{"b.txt"})
            << QStringList{"a.txt", "b.txt"};
        QTest::newRow("several, all refused") << kRefused << QStringList();
    }
    void startsWithItsArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, listed);
        const DropKinds kinds;
        Form1 form;
        QVERIFY(form.startUp(kinds.paths(arguments)));
        QCOMPARE(form.files().items(), kinds.paths(listed));
        QCOMPARE(form.frmElab()->lstVwFile()->topLevelItemCount(), listed.size());
        QVERIFY(MessageBox::takeShown().empty());
    }

    // Two instances in one process stand for two starts: the second finds the lock held and
    // hands its paths, bytes as they are, to the first; it reports them delivered only once the
    // first has taken them.
    void aSecondStartHandsItsPathsOver() {
        Files files;
        SingleInstance first(files.dir());
        QVERIFY(first.acquire());
        QSignalSpy spy(&first, &SingleInstance::pathsHandedOver);

        SingleInstance second(files.dir());
        QVERIFY(!second.acquire());
        const QByteArrayList paths = {"/home/u/a.txt", "/home/u/two words.txt",
                                      "/home/u/caf\xe9-latin1.txt", ""};
        QVERIFY(second.handOver(paths));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QByteArrayList>(), paths);

        // A start without paths still reaches the window (which comes to the front).
        SingleInstance third(files.dir());
        QVERIFY(third.handOver({}));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).value<QByteArrayList>(), QByteArrayList());

        // The socket is the user's alone.
        const QString socket = QDir(files.dir()).filePath(QStringLiteral("tarvok.socket"));
        QCOMPARE(QFile::permissions(socket) &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void nobodyListeningTakesNothing() {
        Files files;
        SingleInstance lonely(files.dir());
        QVERIFY(!lonely.handOver({"/home/u/a.txt"}));
    }

    // The lock and the socket are shared only through a folder nobody else can write to: any
    // other folder makes each start open its own window, and nothing is handed over or left there.
    void onlyAPrivateFolderIsShared_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shared");
        QTest::newRow("the user's, 0700") << "0700" << true;
        QTest::newRow("the user's, readable by all") << "0755" << true;
        QTest::newRow("group-writable") << "0770" << false;
        QTest::newRow("writable by all") << "0777" << false;
        QTest::newRow("shared like /tmp") << "1777" << false;
        QTest::newRow("someone else's") << "other owner" << false;
        QTest::newRow("a link to a private folder") << "link" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("none at all") << "none" << false;
    }
    void onlyAPrivateFolderIsShared() {
        QFETCH(QString, kind);
        QFETCH(bool, shared);
        Files files;
        const QString folder = MakeFolderOfKind(files, kind);
        if (folder == kSkipped) {
            QSKIP("no way to give a folder this owner or mode here");
        }
        SingleInstance first(folder);
        QVERIFY(first.acquire());
        QSignalSpy spy(&first, &SingleInstance::pathsHandedOver);
        SingleInstance second(folder);
        QCOMPARE(second.acquire(), !shared);
        if (shared) {
            QVERIFY(second.handOver({"/home/u/a.txt"}));
            QCOMPARE(spy.count(), 1);
            return;
        }
        QVERIFY(!second.handOver({"/home/u/a.txt"}));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(second.notice(),
                 std::string("Each start of Tarvok opens its own window: this user "
                             "has no private folder for the hand-over"));
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
        }
    }

    // Each accepted connection passes the peer check before anything is read from it: a refused
    // peer hands nothing over, the next one, accepted, does. (A peer of another user cannot be
    // made here without a second user that can reach the folder; the own user's passing the
    // system's check is shown by aSecondStartHandsItsPathsOver.)
    void everyConnectionPassesThePeerCheck() {
        Files files;
        SingleInstance first(files.dir());
        int checks = 0;
        first.setPeerCheck([&checks](qintptr socket) {
            ++checks;
            return socket >= 0 && checks > 1;
        });
        QVERIFY(first.acquire());
        QSignalSpy spy(&first, &SingleInstance::pathsHandedOver);
        SingleInstance stranger(files.dir());
        stranger.handOver({"/home/u/refused.txt"});
        SingleInstance own(files.dir());
        QVERIFY(own.handOver({"/home/u/accepted.txt"}));
        QCOMPARE(checks, 2);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"/home/u/accepted.txt"});
    }

    // A later start hands its paths only to a window of its own user: the server it reaches is
    // checked as well, since on Windows another user can make a pipe of the same name first.
    void aHandOverGoesOnlyToThisUsersWindow() {
        Files files;
        SingleInstance first(files.dir());
        QVERIFY(first.acquire());
        QSignalSpy spy(&first, &SingleInstance::pathsHandedOver);
        SingleInstance wary(files.dir());
        wary.setPeerCheck([](qintptr) { return false; });
        QVERIFY(!wary.handOver({"/home/u/withheld.txt"}));
        SingleInstance own(files.dir());
        QVERIFY(own.handOver({"/home/u/accepted.txt"}));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"/home/u/accepted.txt"});
    }

    // A start whose hand-over fails opens its own window with its files, and its log says why;
    // the open window gets nothing. Only the rows that end by the wait are given a short one.
    void aFailedHandOverOpensItsOwnWindow_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("why");
        QTest::newRow("never answers") << "hung"
                                       << "it did not answer within 0.3 seconds";
        QTest::newRow("holds the lock, listens nowhere") << "deaf"
                                                         << "it did not answer within 0.3 seconds";
        QTest::newRow("ends the connection unread")
            << "refusing"
            << "it ended the connection without taking them";
        QTest::newRow("another user's") << "nobody's"
                                        << "the program that answered does not run as this user";
    }
    void aFailedHandOverOpensItsOwnWindow() {
        QFETCH(QString, server);
        QFETCH(QString, why);
        const DropKinds kinds;
        Files files;
        SingleInstance first(files.dir());
        QVERIFY(first.acquire());
        QSignalSpy spy(&first, &SingleInstance::pathsHandedOver);
        SingleInstance second(files.dir());
        std::unique_ptr<ForeignServer> foreign;
        if (server == QLatin1String("hung")) {
            // A window that no longer handles its events: nobody takes the connection.
            first.findChild<QLocalServer*>()->disconnect(&first);
            second.setAnswerWait(300);
        } else if (server == QLatin1String("deaf")) {
            first.findChild<QLocalServer*>()->close();
            second.setAnswerWait(300);
        } else if (server == QLatin1String("refusing")) {
            first.setPeerCheck([](qintptr) { return false; });
        } else {
            // In the window's place, where a pipe's name could be taken by another user first.
            foreign = std::make_unique<ForeignServer>(
                QDir(files.dir()).filePath(QStringLiteral("tarvok.socket")));
            if (!foreign->listening()) {
                QSKIP("only root on Linux can listen as another user");
            }
        }

        const QByteArrayList arguments = kinds.bytes({QStringLiteral("a.txt"), "b.txt"});
        QVERIFY(!HandedToOpenWindow(second, arguments));
        Form1 form;
        QVERIFY(StartWindow(form, second, arguments));

        QCOMPARE(form.files().items(), kinds.paths({QStringLiteral("a.txt"), "b.txt"}));
        const std::vector<std::string> expected = {
            "This start's files could not be handed to the open Tarvok window: " +
            why.toStdString() + "; this window takes them"};
        QCOMPARE(form.frmElab()->lstLog()->entries(), expected);
        QCOMPARE(spy.count(), 0);

        // Started without files it says so in its own words.
        SingleInstance bare(files.dir());
        bare.setAnswerWait(300);
        QVERIFY(!HandedToOpenWindow(bare, {}));
        QVERIFY(QString::fromStdString(bare.notice())
                    .startsWith("The open Tarvok window could not be brought to the front: "));
    }

    // A window that cannot listen for later starts says so: they will open their own windows.
    void aWindowThatCannotListenSaysSo() {
#ifdef _WIN32
        QSKIP("a socket's path too long for the system is Linux's way to refuse one");
#endif
        Files files;
        const QString deep = files.folder(QString(120, QLatin1Char('d')));
        SingleInstance window(deep);
        QVERIFY(window.acquire());
        QVERIFY(QString::fromStdString(window.notice())
                    .startsWith("Later starts of Tarvok open their own windows: this window cannot "
                                "listen for them ("));
    }

    // The window takes the paths only on the start's word, sent once the start has the window's
    // answer: a start that gave up waiting first (and opened its own window with them) leaves
    // nothing behind in a window that answers late.
    void aStartThatGaveUpLeavesNothingBehind() {
        Files files;
        SingleInstance window(files.dir());
        QVERIFY(window.acquire());
        QSignalSpy spy(&window, &SingleInstance::pathsHandedOver);
        QLocalSocket gaveUp;
        gaveUp.connectToServer(window.findChild<QLocalServer*>()->fullServerName());
        QVERIFY(gaveUp.waitForConnected(5000));
        QDataStream out(&gaveUp);
        out.setVersion(QDataStream::Qt_6_0);
        out << QByteArrayList{"/home/u/given-up.txt"};
        QTRY_VERIFY(gaveUp.bytesAvailable() > 0);
        gaveUp.abort();
        QCOMPARE(spy.count(), 0);

        SingleInstance later(files.dir());
        QVERIFY(later.handOver({"/home/u/later.txt"}));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QByteArrayList>(), QByteArrayList{"/home/u/later.txt"});
    }

    // The name the window listens on is new with each window and known only through the private
    // folder (on Windows it is a pipe's, in one namespace for the whole machine).
    void theServersNameIsKeptInThePrivateFolder() {
        Files files;
        const QString tokenFile =
            QDir(files.dir()).filePath(QString::fromStdString(SessionFileName("tarvok.token")));
        QString token;
        {
            SingleInstance window(files.dir());
            QVERIFY(window.acquire());
            QVERIFY(window.notice().empty());
            token = QString::fromLatin1(Files::read(tokenFile));
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch());
            const QString name = window.findChild<QLocalServer*>()->fullServerName();
#ifdef _WIN32
            QVERIFY(name.startsWith(QStringLiteral(R"(\\.\pipe\tarvok.socket-S-1-)")));
            QVERIFY(name.endsWith(token));
#else
            QCOMPARE(name, QDir(files.dir()).filePath(QStringLiteral("tarvok.socket")));
            QCOMPARE(QFile::permissions(tokenFile) & (QFile::ReadGroup | QFile::WriteGroup |
                                                      QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
#endif
        }
        QVERIFY(!QFile::exists(tokenFile));
        SingleInstance next(files.dir());
        QVERIFY(next.acquire());
        QVERIFY(QString::fromLatin1(Files::read(tokenFile)) != token);
    }

    // A window listens only on a pipe's name that nobody served before it: whoever did could
    // otherwise take the connections of this user's later starts. (A socket's file in the
    // private folder needs no such claim.)
    void aPipeNameServedAlreadyIsNotTaken() {
#ifndef _WIN32
        QSKIP("Windows' pipes; a socket's file lies in the private folder");
#endif
        const QString taken =
            QStringLiteral("tarvok-test-taken-%1").arg(QCoreApplication::applicationPid());
        QLocalServer first;
        QVERIFY(first.listen(taken));
        int err = 0;
        QCOMPARE(ClaimLocalServerName(taken.toStdString(), &err), std::intptr_t{-1});
        QVERIFY(err != 0);

        const QString free =
            QStringLiteral("tarvok-test-free-%1").arg(QCoreApplication::applicationPid());
        const std::intptr_t claim = ClaimLocalServerName(free.toStdString(), &err);
        QVERIFY(claim != -1);
        QLocalServer own;
        own.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY2(own.listen(free), qPrintable(own.errorString()));
        ReleaseLocalServerName(claim);
        QLocalSocket client;
        client.connectToServer(free);
        QVERIFY(client.waitForConnected(5000));
        QVERIFY(own.waitForNewConnection(5000));
    }

    // The runtime folder when it is private; else the program's own folder under the cache, made
    // for the user alone; else none, never the temporary folder.
    void thePrivateFolderIsTheUsersAlone() {
        Files files;
        const Environment runtimeBefore("XDG_RUNTIME_DIR");
#ifdef _WIN32
        // Wine passes Linux's runtime folder through; a Windows build keeps to its own places.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(files.dir()));
        QVERIFY(SingleInstance::privateFolder() != files.dir());
        QSKIP("Linux's runtime and cache folders; on Windows the folder is under the profile");
#endif
        const Environment cacheBefore("XDG_CACHE_HOME");
        const QString runtime = files.folder(QStringLiteral("run"));
        const QString cache = QDir(files.dir()).filePath(QStringLiteral("cache"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const QString whilePrivate = SingleInstance::privateFolder();
        QFile::setPermissions(runtime, QFile::permissions(runtime) | QFile::WriteGroup);
        const QString ownFolder = SingleInstance::privateFolder();
        QFile::setPermissions(ownFolder, QFile::permissions(ownFolder) | QFile::WriteOther);
        const QString whenOpened = SingleInstance::privateFolder();

        QCOMPARE(whilePrivate, runtime);
        QCOMPARE(ownFolder, QDir(cache).filePath(QStringLiteral("tarvok-instance")));
        QCOMPARE(QFile::permissions(ownFolder) & ~QFile::WriteOther,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                     QFile::WriteUser | QFile::ExeUser);
        QCOMPARE(whenOpened, QString());
    }

    void relativePathsAreResolvedByTheSecondStart() {
        Files files;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(files.dir()));
        const QByteArrayList resolved = SingleInstance::absolutePaths(
            {"a.txt", "sub/../b.txt", "misc/./two.txt", "/elsewhere//x/../c.txt", ""});
        QVERIFY(QDir::setCurrent(before));
        const QByteArray here = QDir::toNativeSeparators(files.dir() + QLatin1Char('/')).toUtf8();
        const QByteArray elsewhere = QDir::toNativeSeparators("/elsewhere/c.txt").toUtf8();
        QCOMPARE(resolved, QByteArrayList({here + "a.txt", here + "b.txt",
                                           here + QDir::toNativeSeparators("misc/two.txt").toUtf8(),
                                           elsewhere, ""}));
        // A first start lists them so too.
        files.folder(QStringLiteral("misc"));
        files.write(QStringLiteral("misc/one.tvk"), 4);
        SingleInstance unshared{QString()};
        Form1 form;
        const InFolder inFiles(files.dir());
        QVERIFY(StartWindow(form, unshared, {"misc/./one.tvk"}));
        QCOMPARE(form.files().items(),
                 std::vector<std::string>{
                     (here + QDir::toNativeSeparators("misc/one.tvk").toUtf8()).toStdString()});
    }

    // A Start-menu shortcut starts the program in its own folder: without files the window
    // starts in the user's Documents folder (home where there is none); with files, or from
    // anywhere else, the working folder stays.
    void aStartFromTheProgramsFolderBeginsInTheUsersFolder() {
        Files files;
        const auto canonical = [](const QString& path) { return QDir(path).canonicalPath(); };
        const QString before = QDir::currentPath();
        const QString programs = canonical(QCoreApplication::applicationDirPath());
        const QString documents =
            canonical(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        const QString users = documents.isEmpty() ? canonical(QDir::homePath()) : documents;

        QVERIFY(QDir::setCurrent(programs));
        StartInUsersFolder({"a.txt"});
        const QString withFiles = canonical(QDir::currentPath());
        StartInUsersFolder({});
        const QString withoutFiles = canonical(QDir::currentPath());
        QVERIFY(QDir::setCurrent(files.dir()));
        StartInUsersFolder({});
        const QString elsewhere = canonical(QDir::currentPath());
        QVERIFY(QDir::setCurrent(before));

        QCOMPARE(withFiles, programs);
        QCOMPARE(withoutFiles, users);
        QCOMPARE(elsewhere, canonical(files.dir()));
    }

    void handedOverPathsJoinTheList() {
        const DropKinds kinds;
        Form1 form;
        QVERIFY(form.startUp(kinds.paths({QStringLiteral("b.txt")})));
        form.takeHandedOverPaths(kinds.bytes(QStringList{"a.txt"} + kRefused));
        QCOMPARE(form.files().items(), kinds.paths({"b.txt", "a.txt"}));
        QVERIFY(form.isVisible());
        QVERIFY(MessageBox::takeShown().empty());
    }

    // Paths that arrive while the password dialog is open are not part of that run: they join
    // the list once the dialog (and the run, if any) is over.
    void handedOverPathsWaitForTheDialog() {
        const DropKinds kinds;
        Form1 form;
        QVERIFY(form.startUp(kinds.paths({QStringLiteral("a.txt")})));
        std::size_t listedDuringDialog = 0;
        FrmPWD::setNextScript([&](FrmPWD&) {
            form.takeHandedOverPaths(kinds.bytes({QStringLiteral("b.txt")}));
            listedDuringDialog = form.files().count();
        });
        form.frmElab()->cmdCrypt()->click();
        QCOMPARE(listedDuringDialog, std::size_t{1});
        QCOMPARE(form.files().items(), kinds.paths({"a.txt", "b.txt"}));
    }

    // Yes to "open the log": where no program opens it, the user is told where it was saved.
    void aLogNoProgramOpens_data() {
        QTest::addColumn<bool>("opens");
        QTest::newRow("a program opens it") << true;
        QTest::newRow("no program for text files") << false;
    }
    void aLogNoProgramOpens() {
        QFETCH(bool, opens);
        Files files;
        Form1 form;
        QVERIFY(form.startUp(""));
        form.appendLog("line");
        const QString target = QDir(files.dir()).filePath(QStringLiteral("saved log.txt"));
        SetLogOpener([opens](const QString&) { return opens; });
        SaveDialog::setNextFileName(target);
        MessageBox::setNextAnswer(MessageAnswer::Yes);
        form.frmExp()->toolExp()->button(4)->trigger();
        SetLogOpener(nullptr);

        const std::vector<Message> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), std::size_t{opens ? 1u : 2u});
        if (!opens) {
            QCOMPARE(QString::fromStdString(shown[1].text),
                     "The Log File could not be opened. It was saved as:\n" +
                         QDir::toNativeSeparators(target));
            QVERIFY(shown[1].buttons == MessageButtons::Ok);
        }
    }

    // A path cut short shows in full as a tooltip; a cell shown in full gives none.
    void cutShortTextsShowInFull() {
        Files files;
        const QString longName =
            QStringLiteral("a-very-long-file-name-") + QString(60, 'x') + QStringLiteral(".txt");
        const QString longPath = files.write(longName, 3);
        Form1 form;
        QVERIFY(form.startUp(Files::native(longPath)));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        FileListView& list = *form.frmElab()->lstVwFile();
        const QModelIndex row = list.model()->index(0, 0);
        QCOMPARE(TooltipAt(list, row), QDir::toNativeSeparators(longPath));
        QCOMPARE(TooltipAt(list, row.siblingAtColumn(1)), longName);
        QCOMPARE(TooltipAt(list, row.siblingAtColumn(2)), QString());

        LogView& log = *form.frmElab()->lstLog();
        const std::string entry = "Encrypted in " + Files::native(longPath) + ".tvk";
        form.appendLog("short");
        form.appendLog(entry);
        log.scrollToTop();
        QCOMPARE(TooltipAt(log, log.model()->index(0, 0)), QString());
        QCOMPARE(TooltipAt(log, log.model()->index(1, 0)), QString::fromStdString(entry));
    }

    // A run's lines arrive one by one: each must cost the same whatever the log already holds
    // (measuring every line again for each new one made a 2,000-file run take most of a minute),
    // and a long line that comes late still scrolls into view in full.
    void aLineCostsTheSameInALongLog() {
        int measured = 0;
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        LogView& log = *form.frmElab()->lstLog();
        constexpr int kLinesBefore = 2000;
        for (int i = 0; i < kLinesBefore; ++i) {
            form.appendLog("Encrypted file " + std::to_string(i));
        }
        class Counting : public QStyledItemDelegate {
        public:
            Counting(int& count, QObject* parent) : QStyledItemDelegate(parent), count_(count) {}
            QSize sizeHint(const QStyleOptionViewItem& option,
                           const QModelIndex& index) const override {
                ++count_;
                return QStyledItemDelegate::sizeHint(option, index);
            }

        private:
            int& count_;
        };
        log.setItemDelegate(new Counting(measured, &log));
        QApplication::processEvents();
        measured = 0;
        const std::string longLine = "Wrong Password " + std::string(300, 'x');
        constexpr int kLinesAdded = 20;
        for (int i = 0; i < kLinesAdded; ++i) {
            form.appendLog(i == 10 ? longLine : "Encrypted file " + std::to_string(i));
            QApplication::processEvents();
        }
        // A line measures itself and the rows painted with it (how often the view paints
        // varies): far below the log's length a line, which laying the log out again would take.
        QVERIFY2(measured < kLinesAdded * 50, qPrintable(QString::number(measured)));

        const QModelIndex late = log.model()->index(kLinesBefore + 10, 0);
        log.scrollTo(late);
        const int textWidth = log.fontMetrics().horizontalAdvance(QString::fromStdString(longLine));
        QVERIFY(log.visualRect(late).width() >= textWidth);
        QVERIFY(log.horizontalScrollBar()->maximum() > 0);
    }

    // Nothing inside the "Processing Files" frame covers its caption.
    void theFrameCaptionIsClear() {
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        const ProcessingFrame& frame = *form.frmElab();
        const QRect caption = CaptionRect(frame);
        QVERIFY(caption.width() > 0);
        for (const QWidget* child : frame.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(&frame)) {
                QVERIFY2(!child->geometry().intersects(caption), qPrintable(child->objectName()));
            }
        }
    }

    // On a dark desktop the window's own buttons are dark too, enabled or not.
    void buttonsFollowADarkPalette() {
        Form1 form;
        form.setPalette(DarkPalette());
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        HoverButton* buttons[] = {form.frmElab()->cmdCrypt(), form.frmElab()->cmdDeCry(),
                                  form.frmElab()->band()->cmdStop()};
        for (HoverButton* button : buttons) {
            QVERIFY2(FaceLightness(*button) < 128, qPrintable(button->objectName()));
            // Under the mouse it lights up, and goes back to the palette's face afterwards.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(button, &enter);
            QVERIFY2(FaceLightness(*button) > 128, qPrintable(button->objectName()));
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
            QVERIFY2(FaceLightness(*button) < 128, qPrintable(button->objectName()));
            button->setEnabled(false);
            QVERIFY2(FaceLightness(*button) < 128, qPrintable(button->objectName()));
        }
    }
};

QObject* NewDesktopTest() {
    return new DesktopTest;
}

}  // namespace tarvok::gui::test

#include "DesktopTest.moc"
