#pragma once
// A small local channel between instances of the program run by the same user:
// one instance listens, another sends it a request (a message known by name on
// both sides and two numbers) and waits until the listener's handler has run and
// answered. The socket lies in the user's runtime folder; a connection from
// another user is dropped before anything is read from it, and a sender talks
// only to a listener of its own user. Plain local sockets of the system: the
// channel is used at every start, and a network library for it would be
// loaded and relocated before every first paint.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace ipc {

class LocalChannelConnection;

// Something that takes a named message synchronously: the call returns once the
// receiver has handled it. true with the receiver's result when it was handled,
// false when it could not be delivered or no answer came.
class IMessageTarget
{
public:
    virtual ~IMessageTarget() = default;
    virtual bool Send(const QString& message, qint64 wParam, qint64 lParam, qint64* result = nullptr) = 0;
};

// Longest message name and longest request frame a listener accepts.
inline constexpr int kMaxMessageName = 255;
inline constexpr int kMaxFrame = 4 + 2 + kMaxMessageName + 8 + 8;

// The folder of the channel's sockets: XDG_RUNTIME_DIR, or the system's per-user
// runtime folder when that is not set. Made when missing and kept at mode 0700;
// "" when it cannot be made so or belongs to another user.
QString ChannelFolder();
// The socket path for a channel name ("" for an empty name, one with "/", or
// when there is no usable folder).
QString ChannelPath(const QString& name);

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> PeerUid(qintptr socketDescriptor);
// Whether a peer may use the channel: only a peer known to run as the same user.
bool IsPeerAllowed(std::optional<uid_t> peerUid, uid_t ownUid);

// Request and answer as they travel. A request is a big-endian frame: the length
// of what follows (4 bytes), the message name's UTF-8 length (2 bytes), the name,
// wParam and lParam (8 bytes each); the answer is the handler's result (8 bytes).
QByteArray EncodeRequest(const QString& message, qint64 wParam, qint64 lParam);
struct Request {
    QString message;
    qint64 wParam = 0;
    qint64 lParam = 0;
};
// The request of a complete frame (length field included); nothing when the frame
// is malformed: wrong length, an empty or oversized name, a name that is not UTF-8.
std::optional<Request> DecodeRequest(const QByteArray& frame);

// The listening side. Lives on the user-interface thread: every handler call
// happens there, one request at a time per connection.
//
// Connections are bounded: beyond the bound, the oldest connection that has not
// yet sent its request is dropped for the new one, so that idle peers can never
// use up the process's descriptors. When an accept fails all the same (the
// descriptors of the process are used up elsewhere), the listener drops an idle
// connection or waits a moment and accepts again; it never stops listening.
class LocalChannelServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<qint64(const QString& message, qint64 wParam, qint64 lParam)>;

    explicit LocalChannelServer(Handler handler, QObject* parent = nullptr);
    ~LocalChannelServer() override;

    // Listens on the channel of the name. false when the folder is not usable or
    // another listener already answers on it; a socket left by a listener that is
    // gone is replaced.
    bool Listen(const QString& name);
    void Close();
    bool IsListening() const;
    QString SocketPath() const;

    // A connection that has not sent a whole request within this time is dropped.
    void SetRequestTimeout(int milliseconds) { m_requestTimeoutMs = milliseconds; }
    // Most connections held at once (at least 1; 64 unless set).
    void SetMaxConnections(int count) { m_maxConnections = qMax(1, count); }
    int ConnectionCount() const { return int(m_connections.size()); }

private:
    void onAcceptReady();
    void adopt(int fd);
    bool dropOldestIdle();
    void onReadyRead(LocalChannelConnection* connection);
    void drop(LocalChannelConnection* connection);
    void forget(QObject* connection);

    Handler m_handler;
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry = nullptr;
    QString m_path;
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    // Every connection held, oldest first, and those still waiting for their request.
    QList<LocalChannelConnection*> m_connections;
    QList<LocalChannelConnection*> m_idle;
    int m_requestTimeoutMs = 10000;
    int m_maxConnections = 64;
};

// The sending side: one blocking request per Send, usable from any thread, with
// no event loop needed. Fails after the timeout (none when it is negative: the
// send waits as long as the handler runs), or at once when nobody listens or the
// listener goes away before it answers.
class LocalChannelClient : public IMessageTarget
{
public:
    explicit LocalChannelClient(const QString& name, int timeoutMs = 30000);
    bool Send(const QString& message, qint64 wParam, qint64 lParam, qint64* result = nullptr) override;

private:
    QString m_name;
    int m_timeoutMs;
};

} // namespace ipc
