#pragma once

#include <QByteArrayList>
#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace tarvok::gui {

// One running program per user: a lock file in the user's runtime folder, held for the life of
// the program and released by the system if the program dies. The holder listens on a local
// socket beside the lock, private to the user, where a later start hands over its paths.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket lies in the lock's folder unless a socket path is given.
    explicit SingleInstance(const QString& lockPath = defaultLockPath(),
                            const QString& socketPath = QString());
    ~SingleInstance() override;

    // True when no other instance holds the lock; this one holds it from now on and listens for
    // later starts.
    bool acquire();

    // For a start that found the lock held: hands the paths (absolute ones, as the file system
    // spells them) to the instance that holds it. True when they were delivered to its socket.
    bool handOver(const QByteArrayList& paths);

    static QString defaultLockPath();
    // The program's arguments as paths to hand over: relative ones made absolute against this
    // process's working folder.
    static QByteArrayList absolutePaths(const QByteArrayList& arguments);

signals:
    // Another start handed these paths over (possibly none: it was started without any).
    void pathsHandedOver(const QByteArrayList& paths);

private:
    void listen();
    void readHandOver(QLocalSocket* socket);

    QLockFile lock_;
    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

}  // namespace tarvok::gui
