#include "platform/ipc/localchannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    struct stat st {
    };
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return false; // not ours to replace
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            return false; // a live listener owns the name
        }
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
    const QList<QLocalSocket*> connections = m_connections;
    for (QLocalSocket* socket : connections)
        drop(socket);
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
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        delete socket;
        return;
    }
    m_connections.append(socket);
    m_idle.append(socket);
    connect(socket, &QObject::destroyed, this, &LocalChannelServer::forget);
    // The socket goes when it is done.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, socket] { drop(socket); });
    timer->start(m_requestTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    if (socket->bytesAvailable() > 0)
        onReadyRead(socket);
}

bool LocalChannelServer::dropOldestIdle()
{
    if (m_idle.isEmpty())
        return false;
    drop(m_idle.first());
    return true;
}

void LocalChannelServer::forget(QObject* socket)
{
    // Called from QObject::destroyed, when the socket is no longer a QLocalSocket:
    // compare addresses as QObjects instead of casting down.
    const auto same = [socket](QLocalSocket* s) { return static_cast<QObject*>(s) == socket; };
    m_connections.removeIf(same);
    m_idle.removeIf(same);
}

void LocalChannelServer::onReadyRead(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < kLengthField)
        return;
    const QByteArray head = socket->peek(kLengthField);
    const quint32 body = qFromBigEndian<quint32>(head.constData());
    if (body < quint32(kMinBody) || body > quint32(kMaxBody)) {
        drop(socket);
        return;
    }
    if (socket->bytesAvailable() < kLengthField + qint64(body))
        return;
    const std::optional<Request> request = DecodeRequest(socket->read(kLengthField + qint64(body)));
    if (!request) {
        drop(socket);
        return;
    }
    // One request per connection: whatever else the peer sends is not read, and
    // the handler may run an event loop without this socket being re-entered.
    m_idle.removeOne(socket);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    for (QTimer* timer : socket->findChildren<QTimer*>())
        timer->stop();

    QPointer<QLocalSocket> alive(socket);
    const qint64 result = m_handler ? m_handler(request->message, request->wParam, request->lParam) : 0;
    if (!alive)
        return;
    char reply[kReplySize];
    qToBigEndian<qint64>(result, reply);
    socket->write(reply, kReplySize);
    socket->disconnectFromServer();
}

void LocalChannelServer::drop(QLocalSocket* socket)
{
    m_connections.removeOne(socket);
    m_idle.removeOne(socket);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort(); // its descriptor is free at once
    socket->deleteLater();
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
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(remainingMs(deadline)))
        return false;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return false;
    }
    QByteArray reply;
    while (reply.size() < kReplySize) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remainingMs(deadline)))
            break;
        reply += socket.read(kReplySize - reply.size());
    }
    socket.abort();
    if (reply.size() != kReplySize)
        return false;
    if (result)
        *result = qFromBigEndian<qint64>(reply.constData());
    return true;
}

} // namespace ipc
