#pragma once

#include <QByteArrayList>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;

namespace tarvok::gui {

// One running program per user: a lock file in a folder private to the user, held for the life of
// the program and released by the system if the program dies. The holder listens on a local
// server whose name it keeps beside the lock (a socket there; on Windows a pipe named with a
// token that the folder keeps), where a later start of the same user hands over its paths. Without
// such a folder nothing is shared: each start opens its own window. A later start whose
// hand-over fails opens its own window too; notice() says why, for its log.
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
    // spells them) to the instance that holds it, waiting a bounded time for its answer. True
    // when it said it took them; false when no window of this user took them in time.
    bool handOver(const QByteArrayList& paths);

    // The line this start's window logs about the sharing: why it shares nothing with later
    // starts (no private folder, it cannot listen), or why its paths could not be handed over.
    // Empty when nothing went wrong.
    const std::string& notice() const { return notice_; }

    // The user's runtime folder (Linux's) when it is private to the user; else a folder of the
    // program's own under the user's cache, made private if missing; empty when neither is private.
    static QString privateFolder();
    // The program's arguments as paths to list: relative ones made absolute against this
    // process's working folder, each without "." and ".." steps.
    static QByteArrayList absolutePaths(const QByteArrayList& arguments);

    // Test hook: the check each connection passes, accepted or made (by default: the peer is this
    // user).
    void setPeerCheck(PeerCheck check) { peerCheck_ = std::move(check); }
    // Test hook: how long a later start waits for the open window to take its paths.
    void setAnswerWait(int ms) { answerWaitMs_ = ms; }

signals:
    // Another start handed these paths over (possibly none: it was started without any).
    void pathsHandedOver(const QByteArrayList& paths);

private:
    // What the window a hand-over reached said, if anything, before the wait ended.
    enum class Answer { Received, Closed, None };

    bool folderIsPrivate() const;
    QString serverName(const QString& token) const;
    QString tokenPath() const;
    QString readToken() const;
    bool writeToken(const std::string& token);
    void listen();
    void takeConnections();
    // The paths, once read, wait for the word to take them.
    void readHandOver(QLocalSocket& socket, std::optional<QByteArrayList>& paths);
    void dropIfGone(QLocalSocket& socket);
    bool connectBefore(QLocalSocket& socket, const QDeadlineTimer& deadline) const;
    Answer awaitAnswer(QLocalSocket& socket, const QDeadlineTimer& deadline) const;
    bool failed(const QByteArrayList& paths, const std::string& why);

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    PeerCheck peerCheck_;
    QLocalServer* server_ = nullptr;
    bool tokenWritten_ = false;
    int answerWaitMs_;
    std::string notice_;
};

}  // namespace tarvok::gui
