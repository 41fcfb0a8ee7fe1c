#pragma once

#include <QByteArrayList>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tarvok::gui {

// One running program per user: a lock file in a folder private to the user, held for the life of
// the program and released by the system if the program dies. The holder listens on a local
// socket beside the lock, where a later start of the same user hands over its paths. Without
// such a folder nothing is shared: each start opens its own window.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Whether the process at the other end of an accepted connection may hand paths over.
    using PeerCheck = std::function<bool(qintptr socketDescriptor)>;

    // The lock and the socket go into the folder, if it is private to the user when acquired.
    explicit SingleInstance(const QString& folder = privateFolder());
    ~SingleInstance() override;

    // True when this start opens its own window: no other instance holds the lock (this one holds
    // it from now on and listens for later starts), or there is no private folder to share.
    bool acquire();

    // For a start that found the lock held: hands the paths (absolute ones, as the file system
    // spells them) to the instance that holds it. True when they were delivered to its socket.
    bool handOver(const QByteArrayList& paths);

    // The user's runtime folder when it is private to the user; else a folder of the program's own
    // under the user's cache, made private if missing; empty when neither is private.
    static QString privateFolder();
    // The program's arguments as paths to hand over: relative ones made absolute against this
    // process's working folder.
    static QByteArrayList absolutePaths(const QByteArrayList& arguments);

    // Test hook: the check each connection passes, accepted or made (by default: the peer is this
    // user).
    void setPeerCheck(PeerCheck check) { peerCheck_ = std::move(check); }

signals:
    // Another start handed these paths over (possibly none: it was started without any).
    void pathsHandedOver(const QByteArrayList& paths);

private:
    bool folderIsPrivate() const;
    QString serverName() const;
    void listen();
    void takeConnections();
    void readHandOver(QLocalSocket* socket);

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    PeerCheck peerCheck_;
    QLocalServer* server_ = nullptr;
};

}  // namespace tarvok::gui
