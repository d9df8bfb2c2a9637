#include "platform/ipc/localchannel.h"

#include "platform/fs/descriptorcloser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ipc {

namespace {

constexpr int kLengthField = 4;
constexpr int kFixedFields = 2 + 8 + 8; // name length, wParam, lParam
constexpr int kMinBody = kFixedFields + 1; // a name of at least one byte
constexpr int kMaxBody = kMaxFrame - kLengthField;
constexpr int kReplySize = 8;
// Connections the system keeps waiting for an accept.
constexpr int kBacklog = 128;
// After an accept that failed with nothing to give back, the next try waits this long.
constexpr int kAcceptRetryMs = 200;

// Milliseconds left until the deadline, never "forever".
// -1 (wait without end) for a deadline that never comes.
int remainingMs(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return -1;
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// The socket address of a path; false when the path does not fit.
bool addressOf(const QByteArray& native, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (native.isEmpty() || size_t(native.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, native.constData(), size_t(native.size()));
    return true;
}

// Waits until the descriptor is ready for the events or the deadline passes;
// false on time-out or error.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n > 0)
            return true; // ready, or a hang-up or error the next call reports
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// Connects a non-blocking socket to the path within the deadline.
bool connectTo(int fd, const QByteArray& native, const QDeadlineTimer& deadline)
{
    sockaddr_un address;
    if (!addressOf(native, &address))
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    // A local socket connects at once or not at all: EAGAIN says the listener's
    // queue is full and nothing is under way, so there is nothing to wait for.
    // The caller tries again later, as after any other failure.
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    if (!waitFor(fd, POLLOUT, deadline))
        return false;
    int failure = 0;
    socklen_t length = sizeof failure;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 && failure == 0;
}

} // namespace

// One accepted connection: its descriptor, closed with it, a notifier for its
// requests and what has arrived of one so far.
class LocalChannelConnection : public QObject
{
public:
    LocalChannelConnection(int fd, QObject* parent)
        : QObject(parent)
        , notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
        , m_fd(fd)
    {
    }
    ~LocalChannelConnection() override { closeNow(); }

    int fd() const { return m_fd; }
    // Frees the descriptor at once; the object goes later.
    void closeNow()
    {
        if (m_fd < 0)
            return;
        notifier->setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
    }
    // Reads what is there; `gone` once the peer has closed its side or the
    // socket failed (a whole request before that is still answered).
    void readAvailable()
    {
        char chunk[512];
        while (m_fd >= 0 && received.size() <= kMaxFrame) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                received.append(chunk, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                gone = true;
            return;
        }
    }
    // Writes the answer; a peer that has gone simply misses it.
    void answer(const char* data, size_t size)
    {
        size_t sent = 0;
        while (m_fd >= 0 && sent < size) {
            const ssize_t n = ::send(m_fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{m_fd, POLLOUT, 0};
                if (::poll(&p, 1, 1000) > 0)
                    continue;
            }
            break;
        }
    }

    QSocketNotifier* notifier;
    QTimer* timer = nullptr;
    QByteArray received;
    bool gone = false;

private:
    int m_fd;
};

QString ChannelFolder()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {
    };
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return QDir::cleanPath(folder);
}

QString ChannelPath(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return {};
    const QString folder = ChannelFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + name;
}

std::optional<uid_t> PeerUid(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0
        || length != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

bool IsPeerAllowed(std::optional<uid_t> peerUid, uid_t ownUid)
{
    return peerUid.has_value() && *peerUid == ownUid;
}

QByteArray EncodeRequest(const QString& message, qint64 wParam, qint64 lParam)
{
    const QByteArray name = message.toUtf8();
    if (name.isEmpty() || name.size() > kMaxMessageName)
        return {};
    QByteArray frame(kLengthField + kFixedFields + name.size(), Qt::Uninitialized);
    char* p = frame.data();
    qToBigEndian<quint32>(quint32(kFixedFields + name.size()), p);
    qToBigEndian<quint16>(quint16(name.size()), p + 4);
    memcpy(p + 6, name.constData(), size_t(name.size()));
    qToBigEndian<qint64>(wParam, p + 6 + name.size());
    qToBigEndian<qint64>(lParam, p + 14 + name.size());
    return frame;
}

std::optional<Request> DecodeRequest(const QByteArray& frame)
{
    if (frame.size() < kLengthField + kMinBody || frame.size() > kMaxFrame)
        return std::nullopt;
    const char* p = frame.constData();
    const quint32 body = qFromBigEndian<quint32>(p);
    if (qint64(body) != frame.size() - kLengthField)
        return std::nullopt;
    const int nameLength = qFromBigEndian<quint16>(p + 4);
    if (nameLength < 1 || nameLength > kMaxMessageName || int(body) != kFixedFields + nameLength)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    Request request;
    request.message = utf8.decode(QByteArrayView(p + 6, nameLength));
    if (utf8.hasError() || request.message.contains(QChar(0)))
        return std::nullopt;
    request.wParam = qFromBigEndian<qint64>(p + 6 + nameLength);
    request.lParam = qFromBigEndian<qint64>(p + 14 + nameLength);
    return request;
}

LocalChannelServer::LocalChannelServer(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

LocalChannelServer::~LocalChannelServer()
{
    Close();
}

bool LocalChannelServer::Listen(const QString& name)
{
    Close();
    const QString path = ChannelPath(name);
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address;
    if (!addressOf(native, &address))
        return false;
    struct stat st {
    };
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return false; // not ours to replace
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (probe < 0)
            return false;
        // A listener that is there answers at once, or has its queue full.
        const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            || errno == EAGAIN || errno == EINPROGRESS;
        ::close(probe);
        if (live)
            return false; // a live listener owns the name
        ::unlink(native.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // The folder admits only the user already; the socket says so as well.
    if (::chmod(native.constData(), 0600) != 0 || ::lstat(native.constData(), &st) != 0
        || ::listen(fd, kBacklog) != 0) {
        ::close(fd);
        ::unlink(native.constData());
        return false;
    }
    m_listenFd = fd;
    m_path = path;
    m_socketDevice = st.st_dev;
    m_socketInode = st.st_ino;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &LocalChannelServer::onAcceptReady);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
    return true;
}

void LocalChannelServer::Close()
{
    delete m_notifier;
    m_notifier = nullptr;
    delete m_retry;
    m_retry = nullptr;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        // The name goes only while it is still this listener's socket.
        const QByteArray native = QFile::encodeName(m_path);
        struct stat st {
        };
        if (::lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == m_socketDevice
            && st.st_ino == m_socketInode)
            ::unlink(native.constData());
    }
    m_path.clear();
    const QList<LocalChannelConnection*> connections = m_connections;
    for (LocalChannelConnection* connection : connections)
        drop(connection);
    m_connections.clear();
    m_idle.clear();
}

bool LocalChannelServer::IsListening() const
{
    return m_listenFd >= 0;
}

QString LocalChannelServer::SocketPath() const
{
    return m_path;
}

void LocalChannelServer::onAcceptReady()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            adopt(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of descriptors or memory: an idle connection makes room; with none
        // to give, the waiting peers stay queued until the next try.
        if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) && dropOldestIdle())
            continue;
        m_notifier->setEnabled(false);
        m_retry->start(kAcceptRetryMs);
        return;
    }
}

void LocalChannelServer::adopt(int fd)
{
    if (!IsPeerAllowed(PeerUid(fd), ::getuid())) {
        ::close(fd);
        return;
    }
    while (m_connections.size() >= m_maxConnections) {
        if (!dropOldestIdle()) {
            ::close(fd); // every connection is busy with its request: the newcomer waits its turn elsewhere
            return;
        }
    }
    auto* connection = new LocalChannelConnection(fd, this);
    m_connections.append(connection);
    m_idle.append(connection);
    connect(connection, &QObject::destroyed, this, &LocalChannelServer::forget);
    connection->timer = new QTimer(connection);
    connection->timer->setSingleShot(true);
    connect(connection->timer, &QTimer::timeout, this, [this, connection] { drop(connection); });
    connection->timer->start(m_requestTimeoutMs);
    connect(connection->notifier, &QSocketNotifier::activated, this,
        [this, connection] { onReadyRead(connection); });
    onReadyRead(connection);
}

bool LocalChannelServer::dropOldestIdle()
{
    if (m_idle.isEmpty())
        return false;
    drop(m_idle.first());
    return true;
}

void LocalChannelServer::forget(QObject* connection)
{
    // Called from QObject::destroyed, when the object is no longer a
    // connection: compare addresses as QObjects instead of casting down.
    const auto same
        = [connection](LocalChannelConnection* c) { return static_cast<QObject*>(c) == connection; };
    m_connections.removeIf(same);
    m_idle.removeIf(same);
}

void LocalChannelServer::onReadyRead(LocalChannelConnection* connection)
{
    connection->readAvailable();
    const QByteArray& received = connection->received;
    if (received.size() >= kLengthField) {
        const quint32 body = qFromBigEndian<quint32>(received.constData());
        if (body < quint32(kMinBody) || body > quint32(kMaxBody)) {
            drop(connection);
            return;
        }
    }
    const qint64 whole = received.size() >= kLengthField
        ? kLengthField + qint64(qFromBigEndian<quint32>(received.constData()))
        : kMaxFrame + 1;
    if (received.size() < whole) {
        if (connection->gone)
            drop(connection); // the peer went before its request was whole
        return;
    }
    const quint32 body = quint32(whole - kLengthField);
    const std::optional<Request> request = DecodeRequest(received.left(kLengthField + qint64(body)));
    if (!request) {
        drop(connection);
        return;
    }
    // One request per connection: whatever else the peer sends is not read, and
    // the handler may run an event loop without this connection being re-entered.
    m_idle.removeOne(connection);
    connection->notifier->setEnabled(false);
    connection->timer->stop();

    QPointer<LocalChannelConnection> alive(connection);
    const qint64 result = m_handler ? m_handler(request->message, request->wParam, request->lParam) : 0;
    if (!alive)
        return;
    char reply[kReplySize];
    qToBigEndian<qint64>(result, reply);
    connection->answer(reply, kReplySize);
    m_connections.removeOne(connection);
    connection->closeNow();
    connection->deleteLater();
}

void LocalChannelServer::drop(LocalChannelConnection* connection)
{
    m_connections.removeOne(connection);
    m_idle.removeOne(connection);
    disconnect(connection, nullptr, this, nullptr);
    connection->closeNow(); // its descriptor is free at once
    connection->deleteLater();
}

LocalChannelClient::LocalChannelClient(const QString& name, int timeoutMs)
    : m_name(name)
    , m_timeoutMs(timeoutMs < 0 ? -1 : qMax(1, timeoutMs))
{
}

bool LocalChannelClient::Send(const QString& message, qint64 wParam, qint64 lParam, qint64* result)
{
    const QByteArray frame = EncodeRequest(message, wParam, lParam);
    const QString path = ChannelPath(m_name);
    if (frame.isEmpty() || path.isEmpty())
        return false;
    const QDeadlineTimer deadline
        = m_timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(m_timeoutMs);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const DescriptorCloser closeLater{fd};
    // Only a listener of this very user hears the request.
    if (!connectTo(fd, QFile::encodeName(path), deadline) || !IsPeerAllowed(PeerUid(fd), ::getuid()))
        return false;
    qsizetype sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    char reply[kReplySize];
    size_t got = 0;
    while (got < sizeof reply) {
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n == 0)
            return false; // the listener went before it answered
        if (errno == EINTR)
            continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLIN, deadline))
            continue;
        return false;
    }
    if (result)
        *result = qFromBigEndian<qint64>(reply);
    return true;
}

} // namespace ipc
