#include "mainwindow/SingleInstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "os/PrivateFolder.h"

namespace tarvok::gui {

namespace {

// A later start gives up on a holder that does not take its paths within this time.
constexpr int kHandOverTimeoutMs = 3000;
constexpr int kPollMs = 20;
// The window's answer once it has read a whole hand-over.
constexpr char kReceived = '\x06';
// The first message's layout; a future change of it gets a new number.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

constexpr const char* kLockName = "tarvok.lock";
constexpr const char* kSocketName = "tarvok.socket";
// Under the user's cache, when there is no private runtime folder.
const QString kCacheFolderName = QStringLiteral("tarvok-instance");

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder)
    : folder_(folder), peerCheck_([](qintptr socket) { return PeerIsThisUser(socket); }) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::folderIsPrivate() const {
    // A folder others can write to would let them hold the lock, swallowing this user's starts,
    // or listen in the window's place and read the paths handed over.
    return !folder_.isEmpty() && CheckPrivateFolder(Native(folder_)) == PrivateFolderProblem::None;
}

bool SingleInstance::acquire() {
    if (!folderIsPrivate()) {
        return true;
    }
    lock_ = std::make_unique<QLockFile>(
        QDir(folder_).filePath(QString::fromStdString(SessionLockName(kLockName))));
    // A lock held by a live process never grows stale, however long the program runs.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        return false;
    }
    listen();
    return true;
}

QString SingleInstance::serverName() const {
    return QFile::decodeName(LocalServerName(Native(folder_), kSocketName).c_str());
}

void SingleInstance::listen() {
    const QString socketPath = serverName();
    // Whoever held the lock before is gone; a socket file it left behind is stale.
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        // The program still runs alone; later starts then end without handing anything over.
        qWarning("tarvok: cannot listen on %s: %s", qPrintable(socketPath),
                 qPrintable(server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::takeConnections);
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readHandOver(socket); });
        readHandOver(socket);
    }
}

void SingleInstance::readHandOver(QLocalSocket* socket) {
    QDataStream in(socket);
    in.setVersion(kStreamVersion);
    in.startTransaction();
    QByteArrayList paths;
    in >> paths;
    // The message may arrive in pieces: wait for the rest.
    if (!in.commitTransaction()) {
        return;
    }
    socket->disconnect(this);
    socket->putChar(kReceived);
    // The answer is written before the connection closes.
    socket->disconnectFromServer();
    emit pathsHandedOver(paths);
}

bool SingleInstance::handOver(const QByteArrayList& paths) {
    // Paths go only to a socket in a folder no other user can have put it in.
    if (!folderIsPrivate()) {
        return false;
    }
    QLocalSocket socket;
    const QDeadlineTimer deadline(kHandOverTimeoutMs);
    // The lock is held a moment before its holder listens: when Explorer starts one program per
    // selected file, the later ones may find the lock before the server.
    for (socket.connectToServer(serverName()); !socket.waitForConnected(kPollMs);
         socket.connectToServer(serverName())) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kPollMs);
    }
    // Where the server's name is not in the private folder (a pipe on Windows), another user may
    // have taken it first: the paths go only to this user's own window.
    if (!peerCheck_(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    QDataStream out(&socket);
    out.setVersion(kStreamVersion);
    out << paths;
    // Delivered once the window has read the whole message and said so. (A Windows pipe takes
    // the bytes only as the window reads them, and a window in this same process, in the tests,
    // reads only while events are handled.)
    while (socket.bytesAvailable() == 0) {
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState) {
            socket.abort();
            return false;
        }
        if (socket.bytesToWrite() > 0) {
            socket.waitForBytesWritten(kPollMs);
        } else {
            socket.waitForReadyRead(kPollMs);
        }
        QCoreApplication::processEvents();
    }
    char answer = 0;
    const bool received = socket.getChar(&answer) && answer == kReceived;
    socket.disconnectFromServer();
    return received;
}

QString SingleInstance::privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && CheckPrivateFolder(Native(runtime)) == PrivateFolderProblem::None) {
        return runtime;
    }
    // Never a folder shared by all users, such as the temporary one.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) {
        return {};
    }
    const QString own = QDir(cache).filePath(kCacheFolderName);
    return MakePrivateFolder(Native(own)) == PrivateFolderProblem::None ? own : QString();
}

QByteArrayList SingleInstance::absolutePaths(const QByteArrayList& arguments) {
    // Bytes, not text: a name in another encoding must reach the other instance unchanged.
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    QByteArrayList paths;
    for (const QByteArray& argument : arguments) {
        // An empty argument names no file here either; it must not become the folder itself.
        const bool keep = argument.isEmpty() || QDir::isAbsolutePath(QFile::decodeName(argument));
        paths << (keep ? argument : here + '/' + argument);
    }
    return paths;
}

}  // namespace tarvok::gui
