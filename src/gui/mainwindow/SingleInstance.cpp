#include "mainwindow/SingleInstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <functional>
#include <optional>

#include "common/RandomToken.h"
#include "os/PrivateFolder.h"
#include "os/SystemError.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

namespace {

// A later start gives up on a holder that does not take its paths within this time.
constexpr int kHandOverTimeoutMs = 3000;
constexpr int kPollMs = 20;
// The window's answer once it has read a whole hand-over, and the start's word, sent only if it
// still waits then, that the window may take the paths: a start that gave up waiting has taken
// them itself.
constexpr char kReceived = '\x06';
constexpr char kTake = '\x01';
// The first message's layout; a future change of it gets a new number.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

constexpr const char* kLockName = "tarvok.lock";
constexpr const char* kSocketName = "tarvok.socket";
constexpr const char* kTokenName = "tarvok.token";
constexpr qint64 kTokenLength = 32;
// Under the user's cache, when there is no private runtime folder.
const QString kCacheFolderName = QStringLiteral("tarvok-instance");

constexpr const char* kNotShared =
    "Each start of Tarvok opens its own window: this user has no private folder for the hand-over";
constexpr const char* kNotThisUsers = "the program that answered does not run as this user";
constexpr const char* kClosedUnread = "it ended the connection without taking them";

std::string CannotListen(const std::string& why) {
    return "Later starts of Tarvok open their own windows: this window cannot listen for them (" +
           why + ")";
}

std::string NoAnswer(int waitMs) {
    return "it did not answer within " + QString::number(waitMs / 1000.0).toStdString() +
           " seconds";
}

// Waits for `done`, handling events meanwhile, until the deadline; false when it passed first.
// (A Windows pipe takes the bytes only as the window reads them, and a window in this same
// process, in the tests, reads only while events are handled.)
bool WaitFor(QLocalSocket& socket, const QDeadlineTimer& deadline,
             const std::function<bool()>& done) {
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        if (socket.bytesToWrite() > 0) {
            socket.waitForBytesWritten(kPollMs);
        } else {
            socket.waitForReadyRead(kPollMs);
        }
        QCoreApplication::processEvents();
    }
    return true;
}

bool IsToken(const QByteArray& text) {
    return text.size() == kTokenLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder)
    : folder_(folder),
      peerCheck_([](qintptr socket) { return PeerIsThisUser(socket); }),
      answerWaitMs_(kHandOverTimeoutMs) {}

SingleInstance::~SingleInstance() {
    // What this window put in the folder goes before its lock: the window that takes the lock
    // next puts its own there.
    delete server_;
    if (tokenWritten_) {
        QFile::remove(tokenPath());
    }
}

bool SingleInstance::folderIsPrivate() const {
    // A folder others can write to would let them hold the lock, swallowing this user's starts,
    // or listen in the window's place and read the paths handed over.
    return !folder_.isEmpty() &&
           CheckPrivateFolder(CorePath(folder_)) == PrivateFolderProblem::None;
}

bool SingleInstance::acquire() {
    if (!folderIsPrivate()) {
        notice_ = kNotShared;
        return true;
    }
    lock_ = std::make_unique<QLockFile>(
        QDir(folder_).filePath(QString::fromStdString(SessionFileName(kLockName))));
    // A lock held by a live process never grows stale, however long the program runs.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        return false;
    }
    listen();
    return true;
}

QString SingleInstance::serverName(const QString& token) const {
    return QtPath(LocalServerName(CorePath(folder_), kSocketName, token.toStdString()));
}

QString SingleInstance::tokenPath() const {
    return QDir(folder_).filePath(QString::fromStdString(SessionFileName(kTokenName)));
}

QString SingleInstance::readToken() const {
    QFile file(tokenPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = file.read(kTokenLength + 1);
    return IsToken(text) ? QString::fromLatin1(text) : QString();
}

bool SingleInstance::writeToken(const std::string& token) {
    // Whole or not at all: a later start reads it at any moment.
    QSaveFile file(tokenPath());
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The folder may be readable by others where only its being written to is refused.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    tokenWritten_ = file.write(token.data(), static_cast<qint64>(token.size())) == kTokenLength &&
                    file.commit();
    return tokenWritten_;
}

void SingleInstance::listen() {
    // The server's name holds a token that is new with each window and known only through the
    // private folder, written once the window listens: where the name is not a file in that
    // folder (a pipe on Windows), nobody else can know it, let alone serve it first.
    const std::string token = RandomToken();
    if (token.empty()) {
        notice_ = CannotListen("no random token");
        return;
    }
    const QString name = serverName(QString::fromStdString(token));
    // Whoever held the lock before is gone; a socket file it left behind is stale.
    QLocalServer::removeServer(name);
    int err = 0;
    const std::intptr_t claim = ClaimLocalServerName(CorePath(name), &err);
    if (claim == -1) {
        notice_ = CannotListen(name.toStdString() + " is served already: " + SystemErrorText(err));
        return;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const bool listening = server_->listen(name);
    ReleaseLocalServerName(claim);
    if (!listening) {
        notice_ = CannotListen(server_->errorString().toStdString());
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::takeConnections);
    if (!writeToken(token)) {
        notice_ = CannotListen("cannot write " + SystemPath(tokenPath()));
    }
}

void SingleInstance::takeConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The folder keeps other users out; the peer's credentials make sure of it.
        if (!peerCheck_(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto paths = std::make_shared<std::optional<QByteArrayList>>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, paths] { readHandOver(*socket, *paths); });
        readHandOver(*socket, *paths);
    }
}

void SingleInstance::readHandOver(QLocalSocket& socket, std::optional<QByteArrayList>& paths) {
    if (!paths) {
        QDataStream in(&socket);
        in.setVersion(kStreamVersion);
        in.startTransaction();
        QByteArrayList message;
        in >> message;
        // The message may arrive in pieces: wait for the rest.
        if (!in.commitTransaction()) {
            dropIfGone(socket);
            return;
        }
        paths = std::move(message);
        // Read, not taken yet: a start that gave up waiting meanwhile has opened its own window
        // with them, and goes without sending the word to take them.
        socket.putChar(kReceived);
    }
    char word = 0;
    if (!socket.getChar(&word)) {
        dropIfGone(socket);
        return;
    }
    socket.disconnect(this);
    // The answer is written before the connection closes.
    socket.disconnectFromServer();
    if (word == kTake) {
        emit pathsHandedOver(*paths);
    }
}

void SingleInstance::dropIfGone(QLocalSocket& socket) {
    // A start that left before its connection was taken, whose closing went unseen.
    if (socket.state() == QLocalSocket::UnconnectedState) {
        socket.disconnect(this);
        socket.deleteLater();
    }
}

bool SingleInstance::handOver(const QByteArrayList& paths) {
    // Paths go only to a socket in a folder no other user can have put it in.
    if (!folderIsPrivate()) {
        return false;
    }
    const QDeadlineTimer deadline(answerWaitMs_);
    QLocalSocket socket;
    if (!connectBefore(socket, deadline)) {
        return failed(paths, NoAnswer(answerWaitMs_));
    }
    // Where the server's name is not in the private folder (a pipe on Windows), another user may
    // have taken it first: the paths go only to this user's own window.
    if (!peerCheck_(socket.socketDescriptor())) {
        socket.abort();
        return failed(paths, kNotThisUsers);
    }
    QDataStream out(&socket);
    out.setVersion(kStreamVersion);
    out << paths;
    switch (awaitAnswer(socket, deadline)) {
        case Answer::Received:
            break;
        case Answer::Closed:
            return failed(paths, kClosedUnread);
        case Answer::None:
            // Without the word to take them, the window drops them if it ever reads them.
            socket.abort();
            return failed(paths, NoAnswer(answerWaitMs_));
    }
    socket.putChar(kTake);
    socket.flush();
    // Taken once the window closes the connection. A window that stops answering just now has
    // the word already, and takes them when it answers again.
    WaitFor(socket, deadline, [&socket] { return socket.state() != QLocalSocket::ConnectedState; });
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::connectBefore(QLocalSocket& socket, const QDeadlineTimer& deadline) const {
    // The lock is held a moment before its holder listens and writes its token: when Explorer
    // starts one program per selected file, the later ones may find the lock before the server.
    for (;;) {
        const QString name = serverName(readToken());
        if (!name.isEmpty()) {
            socket.connectToServer(name);
            if (socket.waitForConnected(kPollMs)) {
                return true;
            }
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kPollMs);
    }
}

SingleInstance::Answer SingleInstance::awaitAnswer(QLocalSocket& socket,
                                                   const QDeadlineTimer& deadline) const {
    const bool answered = WaitFor(socket, deadline, [&socket] {
        return socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState;
    });
    if (!answered) {
        return Answer::None;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kReceived ? Answer::Received : Answer::Closed;
}

bool SingleInstance::failed(const QByteArrayList& paths, const std::string& why) {
    notice_ = paths.isEmpty() ? "The open Tarvok window could not be brought to the front: " + why +
                                    "; this window opens in its place"
                              : "This start's files could not be handed to the open Tarvok "
                                "window: " +
                                    why + "; this window takes them";
    return false;
}

QString SingleInstance::privateFolder() {
#ifndef Q_OS_WIN
    // Linux's runtime folder; never on Windows, to which Wine passes the variable through (a
    // Unix path there).
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && CheckPrivateFolder(CorePath(runtime)) == PrivateFolderProblem::None) {
        return runtime;
    }
#endif
    // Never a folder shared by all users, such as the temporary one.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) {
        return {};
    }
    const QString own = QDir(cache).filePath(kCacheFolderName);
    return MakePrivateFolder(CorePath(own)) == PrivateFolderProblem::None ? own : QString();
}

namespace {

// The path without "." steps, doubled separators and the steps ".." takes back, as a shell's
// "cd" reads it. On Linux in bytes, so that a name in another encoding stays as it is; on Windows
// the arguments came from UTF-16, which Qt's text keeps whole.
QByteArray CleanAbsolute(const QByteArray& path) {
#ifdef Q_OS_WIN
    const QString clean = QDir::cleanPath(QtPath(path.toStdString()));
    return QByteArray::fromStdString(SystemPath(QDir::toNativeSeparators(clean)));
#else
    QByteArrayList kept;
    for (const QByteArray& step : path.split('/')) {
        if (step.isEmpty() || step == ".") {
            continue;
        }
        if (step == "..") {
            if (!kept.isEmpty()) {
                kept.removeLast();
            }
            continue;
        }
        kept << step;
    }
    return '/' + kept.join('/');
#endif
}

}  // namespace

QByteArrayList SingleInstance::absolutePaths(const QByteArrayList& arguments) {
    // Bytes, not text: a name in another encoding must reach the other instance unchanged. The
    // folder in the system's spelling, as the window lists every other path.
    QString folder = QDir::currentPath();
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    const QByteArray here = QByteArray::fromStdString(SystemPath(folder));
    QByteArrayList paths;
    for (const QByteArray& argument : arguments) {
        // An empty argument names no file here either; it must not become the folder itself.
        if (argument.isEmpty()) {
            paths << argument;
            continue;
        }
        const bool absolute = QDir::isAbsolutePath(QtPath(argument.toStdString()));
        paths << CleanAbsolute(absolute ? argument : here + argument);
    }
    return paths;
}

}  // namespace tarvok::gui
