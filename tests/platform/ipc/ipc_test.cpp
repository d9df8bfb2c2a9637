// The local channel between instances: a request reaches the handler on the
// user-interface thread and its result comes back; peers of another user, bad
// frames and silent connections are dropped without harm; a sender never hangs.
#include "platform/ipc/localchannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace ipc;

namespace {

// Runs the call on another thread while this thread keeps serving its events, as
// the running instance does while a second one waits on it.
template <class F> auto CallWhileServing(F&& call)
{
    auto future = std::async(std::launch::async, std::forward<F>(call));
    while (future.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.get();
}

// Serves events until the condition holds or 10 s have passed.
template <class P> bool ServeUntil(P done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct Seen {
    QString message;
    qint64 wParam = 0;
    qint64 lParam = 0;
    int calls = 0;
    bool onUiThread = false;
};

LocalChannelServer::Handler Recording(Seen& seen, qint64 result)
{
    return [&seen, result](const QString& message, qint64 wParam, qint64 lParam) {
        seen.message = message;
        seen.wParam = wParam;
        seen.lParam = lParam;
        seen.onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++seen.calls;
        return result;
    };
}

QByteArray Frame(quint32 bodyLength, quint16 nameLength, const QByteArray& rest)
{
    QByteArray frame(6, Qt::Uninitialized);
    qToBigEndian<quint32>(bodyLength, frame.data());
    qToBigEndian<quint16>(nameLength, frame.data() + 4);
    return frame + rest;
}

} // namespace

TEST(LocalChannel, OnlyPeersOfTheSameUserAreAllowed)
{
    struct Case {
        std::optional<uid_t> peer;
        uid_t own;
        bool allowed;
    };
    const Case cases[] = {
        {1000u, 1000u, true},
        {0u, 0u, true},
        {0u, 1000u, false},
        {1001u, 1000u, false},
        {std::nullopt, 1000u, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPeerAllowed(c.peer, c.own), c.allowed) << (c.peer ? int(*c.peer) : -1) << " " << c.own;

    // The credentials of a real connection are read as this process's user.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_EQ(PeerUid(fds[0]), std::optional<uid_t>(::getuid()));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(PeerUid(-1), std::nullopt);
}

TEST(LocalChannel, FramesDecodeOnlyWhenWellFormed)
{
    const QByteArray good
        = EncodeRequest(QStringLiteral("KORVURLIMPORTMESSAGE"), -7, Q_INT64_C(0x7fffffffffffffff));
    const std::optional<Request> back = DecodeRequest(good);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->message, QStringLiteral("KORVURLIMPORTMESSAGE"));
    EXPECT_EQ(back->wParam, -7);
    EXPECT_EQ(back->lParam, Q_INT64_C(0x7fffffffffffffff));

    EXPECT_TRUE(EncodeRequest(QString(), 1, 2).isEmpty());
    EXPECT_TRUE(EncodeRequest(QString(kMaxMessageName + 1, u'M'), 1, 2).isEmpty());
    EXPECT_TRUE(DecodeRequest(EncodeRequest(QString(kMaxMessageName, u'M'), 1, 2)).has_value());

    const QByteArray numbers(16, '\0');
    const struct {
        const char* what;
        QByteArray frame;
    } bad[] = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() - 1)},
        {"trailing byte", good + 'x'},
        {"length field too large", Frame(quint32(good.size()), 20, good.mid(6))},
        {"empty name", Frame(18, 0, numbers)},
        {"name longer than body", Frame(19, 2, "A" + numbers)},
        {"not UTF-8", Frame(20, 2, "\xff\xfe" + numbers)},
        {"zero in name", Frame(20, 2, QByteArray("A\0", 2) + numbers)},
    };
    for (const auto& b : bad)
        EXPECT_FALSE(DecodeRequest(b.frame).has_value()) << b.what;
}

TEST(LocalChannel, RequestIsHandledOnTheUiThreadAndAnswered)
{
    Seen seen;
    LocalChannelServer server(Recording(seen, 42));
    ASSERT_TRUE(server.Listen(QStringLiteral("orrinda-roundtrip")));

    // The socket lies in the user's runtime folder, which only the user may enter.
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    EXPECT_EQ(QFileInfo(server.SocketPath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    qint64 result = 0;
    const bool sent = CallWhileServing([&] {
        LocalChannelClient client(QStringLiteral("orrinda-roundtrip"));
        return client.Send(QStringLiteral("ORRINDCFMESSAGE"), 17, -3, &result);
    });
    EXPECT_TRUE(sent);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.message, QStringLiteral("ORRINDCFMESSAGE"));
    EXPECT_EQ(seen.wParam, 17);
    EXPECT_EQ(seen.lParam, -3);
    EXPECT_TRUE(seen.onUiThread);
}

TEST(LocalChannel, BadFramesAndSilentPeersAreDroppedAndTheListenerGoesOn)
{
    Seen seen;
    LocalChannelServer server(Recording(seen, 5));
    ASSERT_TRUE(server.Listen(QStringLiteral("orrinda-garbage")));

    const QByteArray numbers(16, '\0');
    const struct {
        const char* what;
        QByteArray bytes;
        bool wholeFrame; // dropped as soon as it is read, else when the peer has been silent too long
    } bad[] = {
        {"oversized length", QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(64, 'x'), true},
        {"length just above the limit", Frame(quint32(kMaxFrame - 3), 255, QByteArray(255 + 16 + 1, 'x')),
            true},
        {"length too small", QByteArray(4, '\0'), true},
        {"name length beyond the frame", Frame(20, 200, "AB" + numbers), true},
        {"not UTF-8", Frame(20, 2, "\xc3\x28" + numbers), true},
        {"nothing at all", QByteArray(), false},
        {"half a frame", EncodeRequest(QStringLiteral("ORRINDCFMESSAGE"), 1, 0).left(10), false},
    };
    for (const auto& b : bad) {
        // A malformed frame must not wait for the silence timeout to be dropped.
        server.SetRequestTimeout(b.wholeFrame ? 600000 : 300);
        QLocalSocket peer;
        peer.connectToServer(server.SocketPath());
        ASSERT_TRUE(peer.waitForConnected(5000)) << b.what;
        peer.write(b.bytes);
        peer.flush();
        EXPECT_TRUE(ServeUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; })) << b.what;
        EXPECT_TRUE(peer.readAll().isEmpty()) << b.what;
    }
    EXPECT_EQ(seen.calls, 0);

    qint64 result = 0;
    EXPECT_TRUE(CallWhileServing([&] {
        return LocalChannelClient(QStringLiteral("orrinda-garbage")).Send(QStringLiteral("M"), 1, 2, &result);
    }));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(seen.calls, 1);
}

TEST(LocalChannel, SendFailsWithoutHangingWhenNobodyAnswers)
{
    qint64 result = 99;
    // Nobody listens on the name.
    EXPECT_FALSE(
        LocalChannelClient(QStringLiteral("orrinda-nobody"), 60000).Send(QStringLiteral("M"), 1, 0, &result));
    // Names that cannot be a channel.
    EXPECT_FALSE(LocalChannelClient(QStringLiteral("a/b")).Send(QStringLiteral("M"), 1, 0, &result));
    EXPECT_FALSE(LocalChannelClient(QString()).Send(QStringLiteral("M"), 1, 0, &result));

    // A listener that takes the connection but never answers: the timeout ends it.
    {
        QLocalServer mute;
        ASSERT_TRUE(mute.listen(ChannelPath(QStringLiteral("orrinda-mute"))));
        EXPECT_FALSE(
            LocalChannelClient(QStringLiteral("orrinda-mute"), 300).Send(QStringLiteral("M"), 1, 0, &result));
    }

    // A listener that goes away without answering: the sender notices at once,
    // long before its timeout.
    {
        QLocalServer dying;
        ASSERT_TRUE(dying.listen(ChannelPath(QStringLiteral("orrinda-dying"))));
        QObject::connect(&dying, &QLocalServer::newConnection, &dying, [&] {
            while (QLocalSocket* s = dying.nextPendingConnection())
                s->abort();
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(CallWhileServing([&] {
            return LocalChannelClient(QStringLiteral("orrinda-dying"), 60000)
                .Send(QStringLiteral("M"), 1, 0, &result);
        }));
        EXPECT_LT(clock.elapsed(), 30000);
    }
    EXPECT_EQ(result, 99);
}

// A listener whose queue of waiting connections is full: the sender is turned
// away at once, long before its timeout, and a send made once the queue has
// room gets its answer.
TEST(LocalChannel, SendToAListenerWithAFullQueueFailsAtOnceAndLaterGetsThrough)
{
    const QByteArray native = QFile::encodeName(ChannelPath(QStringLiteral("orrinda-full")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ::unlink(native.constData());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // Peers that connect and are never accepted, until the system refuses more.
    std::vector<int> waiting;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            ::close(fd);
            break;
        }
        waiting.push_back(fd);
    }
    ASSERT_FALSE(waiting.empty());
    ASSERT_LT(waiting.size(), 64u);

    qint64 result = 99;
    QElapsedTimer clock;
    clock.start();
    auto refused = std::async(std::launch::async, [&] {
        return LocalChannelClient(QStringLiteral("orrinda-full"), 60000)
            .Send(QStringLiteral("M"), 1, 0, &result);
    });
    ASSERT_EQ(refused.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(refused.get());
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(result, 99);

    // The listener takes the waiting peers; the next send fits in the queue.
    for (const int fd : waiting) {
        const int taken = ::accept(listener, nullptr, nullptr);
        ASSERT_GE(taken, 0);
        ::close(taken);
        ::close(fd);
    }
    auto sent = std::async(std::launch::async, [&] {
        return LocalChannelClient(QStringLiteral("orrinda-full"), 60000)
            .Send(QStringLiteral("M"), 5, 6, &result);
    });
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    QByteArray frame;
    char chunk[256];
    while (frame.size() < 4 || frame.size() < 4 + qFromBigEndian<quint32>(frame.constData())) {
        const ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
        ASSERT_GT(n, 0);
        frame.append(chunk, n);
    }
    const std::optional<Request> request = DecodeRequest(frame);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->message, QStringLiteral("M"));
    EXPECT_EQ(request->wParam, 5);
    EXPECT_EQ(request->lParam, 6);
    char reply[8];
    qToBigEndian<qint64>(77, reply);
    ASSERT_EQ(::send(peer, reply, sizeof reply, MSG_NOSIGNAL), ssize_t(sizeof reply));
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(result, 77);
    ::close(peer);
    ::close(listener);
    ::unlink(native.constData());
}

TEST(LocalChannel, ListenTakesOverOnlyAStaleSocket)
{
    LocalChannelServer first([](const QString&, qint64, qint64) { return qint64(1); });
    ASSERT_TRUE(first.Listen(QStringLiteral("orrinda-owner")));
    LocalChannelServer second([](const QString&, qint64, qint64) { return qint64(2); });
    EXPECT_FALSE(second.Listen(QStringLiteral("orrinda-owner")));
    EXPECT_TRUE(first.IsListening());

    // A socket file left behind by a listener that died.
    const QString stalePath = ChannelPath(QStringLiteral("orrinda-stale"));
    const QByteArray native = QFile::encodeName(stalePath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(stalePath));
    EXPECT_TRUE(second.Listen(QStringLiteral("orrinda-stale")));
    qint64 result = 0;
    EXPECT_TRUE(CallWhileServing([&] {
        return LocalChannelClient(QStringLiteral("orrinda-stale")).Send(QStringLiteral("M"), 0, 0, &result);
    }));
    EXPECT_EQ(result, 2);

    // Anything that is not a socket is left alone.
    const QString filePath = ChannelPath(QStringLiteral("orrinda-file"));
    QFile file(filePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    LocalChannelServer third([](const QString&, qint64, qint64) { return qint64(3); });
    EXPECT_FALSE(third.Listen(QStringLiteral("orrinda-file")));
    EXPECT_TRUE(QFile::exists(filePath));
    EXPECT_FALSE(third.Listen(QStringLiteral("../orrinda-escape")));
    EXPECT_FALSE(third.Listen(QString()));
}

// Idle peers beyond the bound: the oldest idle ones are dropped, the listener
// keeps at most the bound and still answers a real request.
TEST(LocalChannel, IdleConnectionsBeyondTheBoundDropTheOldest)
{
    Seen seen;
    LocalChannelServer server(Recording(seen, 8));
    server.SetMaxConnections(4);
    server.SetRequestTimeout(600000);
    ASSERT_TRUE(server.Listen(QStringLiteral("orrinda-bounded")));
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 10; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(server.SocketPath());
        ASSERT_TRUE(idle.back()->waitForConnected(5000)) << i;
        // One at a time, so that the order of arrival is the order here.
        ASSERT_TRUE(ServeUntil([&] { return server.ConnectionCount() == qMin(i + 1, 4); })) << i;
    }
    EXPECT_TRUE(ServeUntil([&] {
        int closed = 0;
        for (int i = 0; i < 6; ++i)
            closed += idle[size_t(i)]->state() == QLocalSocket::UnconnectedState;
        return closed == 6;
    }));
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(idle[size_t(i)]->state(), QLocalSocket::ConnectedState) << i;

    qint64 result = 0;
    EXPECT_TRUE(CallWhileServing([&] {
        return LocalChannelClient(QStringLiteral("orrinda-bounded")).Send(QStringLiteral("M"), 1, 2, &result);
    }));
    EXPECT_EQ(result, 8);
    EXPECT_LE(server.ConnectionCount(), 4);
}

// Restores the descriptor limit of the process at the end of a scope.
class DescriptorLimit
{
public:
    DescriptorLimit() { ::getrlimit(RLIMIT_NOFILE, &m_saved); }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    // Leaves room for `spare` more descriptors than are open now.
    bool lower(int spare)
    {
        const int open = int(
            QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(open + spare);
        return ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }

private:
    rlimit m_saved{};
};

// The process runs out of descriptors while peers wait (many idle peers of one
// user, and a bound above what the process may open): accepts fail, idle peers
// make room, and the listener keeps its socket and answers afterwards.
TEST(LocalChannel, AcceptThatRunsOutOfDescriptorsKeepsListening)
{
    Seen seen;
    LocalChannelServer server(Recording(seen, 9));
    server.SetMaxConnections(100000);
    server.SetRequestTimeout(600000);
    ASSERT_TRUE(server.Listen(QStringLiteral("orrinda-nofile")));
    const QByteArray native = QFile::encodeName(server.SocketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Peers that connect and say nothing; the system queues them for the accept.
    std::vector<int> peers;
    for (int i = 0; i < 60; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << i;
        peers.push_back(fd);
    }
    {
        DescriptorLimit limit;
        ASSERT_TRUE(limit.lower(8));
        // Every waiting peer is taken in turn: it is held, or it was dropped to
        // make room (its end of the connection has been hung up).
        const auto hungUp = [&] {
            int count = 0;
            for (const int fd : peers) {
                pollfd p{fd, POLLIN, 0};
                char c;
                count += ::poll(&p, 1, 0) == 1 && ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
            }
            return count;
        };
        EXPECT_TRUE(ServeUntil([&] { return hungUp() + server.ConnectionCount() == int(peers.size()); }));
        EXPECT_TRUE(server.IsListening());
        // The descriptors ran out long before the peers did.
        EXPECT_GT(hungUp(), 0);
        EXPECT_LT(server.ConnectionCount(), 16);
    }
    for (const int fd : peers)
        ::close(fd);
    EXPECT_TRUE(server.IsListening());
    EXPECT_TRUE(QFileInfo::exists(server.SocketPath()));
    qint64 result = 0;
    EXPECT_TRUE(CallWhileServing([&] {
        return LocalChannelClient(QStringLiteral("orrinda-nofile")).Send(QStringLiteral("M"), 3, 4, &result);
    }));
    EXPECT_EQ(result, 9);
}

// The channel speaks the bytes an instance built on Qt's local sockets speaks,
// both ways: a running instance of either kind answers a second start of the
// other.
TEST(LocalChannel, WireMatchesAQtLocalSocketPeerBothWays)
{
    // A Qt local socket sends the request to this listener.
    {
        Seen seen;
        LocalChannelServer server(Recording(seen, -7));
        ASSERT_TRUE(server.Listen(QStringLiteral("orrinda-wire-in")));
        QLocalSocket peer;
        peer.connectToServer(server.SocketPath());
        ASSERT_TRUE(peer.waitForConnected(5000));
        peer.write(EncodeRequest(QStringLiteral("ORRINDCFMESSAGE"), 5, 6));
        QByteArray reply;
        ASSERT_TRUE(ServeUntil([&] {
            peer.waitForReadyRead(5);
            reply += peer.readAll();
            return reply.size() >= 8;
        }));
        EXPECT_EQ(reply.size(), 8);
        EXPECT_EQ(qFromBigEndian<qint64>(reply.constData()), -7);
        EXPECT_EQ(seen.message, QStringLiteral("ORRINDCFMESSAGE"));
        EXPECT_EQ(seen.wParam, 5);
        EXPECT_EQ(seen.lParam, 6);
    }
    // This sender's request reaches a Qt local server byte for byte, and its
    // answer comes back.
    {
        QLocalServer listener;
        ASSERT_TRUE(listener.listen(ChannelPath(QStringLiteral("orrinda-wire-out"))));
        QByteArray received;
        QObject::connect(&listener, &QLocalServer::newConnection, &listener, [&] {
            QLocalSocket* s = listener.nextPendingConnection();
            QObject::connect(s, &QLocalSocket::readyRead, s, [&received, s] {
                received += s->readAll();
                if (received.size() == EncodeRequest(QStringLiteral("M2"), -1, 1 << 20).size()) {
                    char answer[8];
                    qToBigEndian<qint64>(123456789012LL, answer);
                    s->write(answer, 8);
                    s->flush();
                }
            });
        });
        qint64 result = 0;
        EXPECT_TRUE(CallWhileServing([&] {
            return LocalChannelClient(QStringLiteral("orrinda-wire-out"), 10000)
                .Send(QStringLiteral("M2"), -1, 1 << 20, &result);
        }));
        EXPECT_EQ(received, EncodeRequest(QStringLiteral("M2"), -1, 1 << 20));
        EXPECT_EQ(result, 123456789012LL);
    }
}
