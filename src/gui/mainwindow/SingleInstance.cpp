#include "mainwindow/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "os/PrivateFolder.h"

namespace tarvok::gui {

namespace {

// A later start gives up on a holder that does not take its paths within this time.
constexpr int kHandOverTimeoutMs = 3000;
// The first message's layout; a future change of it gets a new number.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

const QString kLockName = QStringLiteral("tarvok.lock");
const QString kSocketName = QStringLiteral("tarvok.socket");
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
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(kLockName));
    // A lock held by a live process never grows stale, however long the program runs.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        return false;
    }
    listen();
    return true;
}

void SingleInstance::listen() {
    const QString socketPath = QDir(folder_).filePath(kSocketName);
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
    socket->disconnectFromServer();
    emit pathsHandedOver(paths);
}

bool SingleInstance::handOver(const QByteArrayList& paths) {
    // Paths go only to a socket in a folder no other user can have put it in.
    if (!folderIsPrivate()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(QDir(folder_).filePath(kSocketName));
    if (!socket.waitForConnected(kHandOverTimeoutMs)) {
        return false;
    }
    QDataStream out(&socket);
    out.setVersion(kStreamVersion);
    out << paths;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kHandOverTimeoutMs)) {
            return false;
        }
    }
    socket.disconnectFromServer();
    return true;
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
        const bool keep = argument.isEmpty() || argument.startsWith('/');
        paths << (keep ? argument : here + '/' + argument);
    }
    return paths;
}

}  // namespace tarvok::gui
