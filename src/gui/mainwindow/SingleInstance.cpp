#include "mainwindow/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tarvok::gui {

namespace {

// A later start gives up on a holder that does not take its paths within this time.
constexpr int kHandOverTimeoutMs = 3000;
// The first message's layout; a future change of it gets a new number.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

QString SocketBeside(const QString& lockPath) {
    return QFileInfo(lockPath).dir().filePath(QStringLiteral("tarvok.socket"));
}

}  // namespace

SingleInstance::SingleInstance(const QString& lockPath, const QString& socketPath)
    : lock_(lockPath), socketPath_(socketPath.isEmpty() ? SocketBeside(lockPath) : socketPath) {
    // A lock held by a live process never grows stale, however long the program runs.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
    if (!lock_.tryLock(0)) {
        return false;
    }
    listen();
    return true;
}

void SingleInstance::listen() {
    // Whoever held the lock before is gone; a socket file it left behind is stale.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        // The program still runs alone; later starts then end without handing anything over.
        qWarning("tarvok: cannot listen on %s: %s", qPrintable(socketPath_),
                 qPrintable(server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this,
                    [this, socket] { readHandOver(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            readHandOver(socket);
        }
    });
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
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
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

QString SingleInstance::defaultLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("tarvok.lock"));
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
