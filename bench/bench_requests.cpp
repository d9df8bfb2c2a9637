// Two steps of the requests of other processes, each against what it costs at
// least: storing a scanned A4 page at 300 dpi in colour as its page file, against
// one write of the same bytes; and a whole hand-over of a command line (block,
// request, the receiver reading the block, answer), against a bare round trip
// over a local socket. Both ratios are printed at the end.
#include "platform/ipc/localchannel.h"
#include "shell/mainframe/scansession.h"
#include "store/system/handover.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Each measured function hands its step to timed(), which leaves the mean seconds per step in a
// shared map under a short name. When all the runs are over, main looks up those names in pairs
// and prints the quotients. The two file measurements write into one temporary directory that main
// owns and g_dir points to, so main must set it before any benchmark runs. The two round trips
// talk to a server living on a second thread, which must be listening before the timing starts.
std::map<std::string, double> g_perIteration;
QTemporaryDir* g_dir = nullptr;

// 210 x 297 mm at 300 dpi, 24 bits, rows padded to four bytes.
QByteArray a4Page()
{
    const int width = 2480, height = 3508;
    // Rounds the bits of a row up to whole 32-bit words: 24 * 2480 + 31 = 59551, / 32 = 1860, * 4
    // = 7440 bytes. That is exactly 2480 * 3, so this width needs no padding; the pixels come to
    // 7440 * 3508 = 26,099,520 bytes.
    const int row = (24 * width + 31) / 32 * 4;
    QByteArray dib(40 + row * height, '\0');
    uchar* p = reinterpret_cast<uchar*>(dib.data());
    // The 40-byte bitmap header, field by field at its fixed offsets. Fields not set here keep the
    // zero of the fill, which for the compression field means plain RGB.
    qToLittleEndian<quint32>(40, p);
    qToLittleEndian<qint32>(width, p + 4);
    qToLittleEndian<qint32>(height, p + 8);
    qToLittleEndian<quint16>(1, p + 12);
    qToLittleEndian<quint16>(24, p + 14);
    qToLittleEndian<quint32>(quint32(row * height), p + 20);
    for (qsizetype i = 40; i < dib.size(); ++i)
        p[i] = uchar(i * 31);
    return dib;
}

const QByteArray& page()
{
    // Built on the first call and kept, so both file measurements work on the same bytes.
    static const QByteArray dib = a4Page();
    return dib;
}

template <typename Step> void timed(benchmark::State& state, const char* name, Step step)
{
    // The timer starts anew for each step, so the total holds the steps alone, without the loop
    // around them. The library may call a benchmark several times with growing iteration counts;
    // the assignment below then keeps the last call's mean.
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        step();
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    if (state.iterations() > 0)
        g_perIteration[name] = total / double(state.iterations());
}

void BM_SaveA4PageAsBitmapFile(benchmark::State& state)
{
    const QString path = g_dir->path() + QStringLiteral("/1.bmp");
    timed(state, "page", [&] {
        if (!CScanSession::SaveDIBAsBitmapFile(path, page()))
            state.SkipWithError("page not written");
    });
    state.SetBytesProcessed(state.iterations() * page().size());
}
BENCHMARK(BM_SaveA4PageAsBitmapFile)->Unit(benchmark::kMillisecond);

void BM_WriteTheSameBytesOnce(benchmark::State& state)
{
    const QString path = g_dir->path() + QStringLiteral("/plain.bin");
    // A bitmap file has a 14-byte file header before the DIB, so these filler bytes make the write
    // as long as a whole page file.
    const QByteArray bytes = QByteArray(14, 'B') + page();
    timed(state, "write", [&] {
        // The file is local to the step: its destructor flushes and closes it before the time is
        // read.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            state.SkipWithError("bytes not written");
    });
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_WriteTheSameBytesOnce)->Unit(benchmark::kMillisecond);

// A listener on a thread of its own, as the running instance's frame is in
// another process.
template <typename Make> class ListenerThread
{
public:
    explicit ListenerThread(Make make)
    {
        // The thread must run before the blocking call below, which would otherwise wait forever.
        // The holder is moved first, so that make runs on the listener's thread and the objects it
        // creates belong there. As the call blocks, results that make stores by reference are
        // ready when the constructor returns.
        m_thread.start();
        QObject* holder = new QObject;
        holder->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            holder, [holder, make] { make(holder); }, Qt::BlockingQueuedConnection);
        m_holder = holder;
    }
    ~ListenerThread()
    {
        // The holder and its children are deleted on their own thread while its event loop still
        // runs; only then may the loop be ended. Destroying a QThread that is still running would
        // abort the program.
        QMetaObject::invokeMethod(
            m_holder, [h = m_holder] { delete h; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    QObject* m_holder = nullptr;
};

const QString kCommandLine
    = QStringLiteral("\"/home/user/写真/2024 夏/IMG_0001.JPG\" /home/user/写真/IMG_0002.JPG");

void BM_HandOverRoundTrip(benchmark::State& state)
{
    // The process number keeps two benches running at once from using the same channel name.
    const QString name = QStringLiteral("BenchHandOver%1").arg(QCoreApplication::applicationPid());
    bool listening = false;
    ListenerThread listener([&](QObject* holder) {
        auto* server = new ipc::LocalChannelServer(
            [](const QString&, qint64 wParam, qint64) { return qint64(ReadSharedFileString(wParam).size()); },
            holder);
        listening = server->Listen(name);
    });
    if (!listening) {
        state.SkipWithError("channel not open");
        return;
    }
    ipc::LocalChannelClient client(name);
    timed(state, "handover", [&] {
        if (SendCommandLineToInstance(client, QStringLiteral("KORVCOMMANDLINEIMPORTMESSAGE"), kCommandLine)
            != 0)
            state.SkipWithError("not handed over");
    });
}
BENCHMARK(BM_HandOverRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_BareLocalSocketRoundTrip(benchmark::State& state)
{
    const QString path = g_dir->path() + QStringLiteral("/bare.sock");
    bool listening = false;
    ListenerThread listener([&](QObject* holder) {
        auto* server = new QLocalServer(holder);
        QObject::connect(server, &QLocalServer::newConnection, server, [server] {
            while (QLocalSocket* s = server->nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                    // Fewer than eight bytes stay in the socket's buffer until the next readyRead.
                    if (s->bytesAvailable() < 8)
                        return;
                    s->write(s->read(8));
                    // Closes only after the waiting reply has been written out.
                    s->disconnectFromServer();
                });
                // Each round makes a new connection; without this its socket would live until the
                // server is deleted.
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listening = server->listen(path);
    });
    if (!listening) {
        state.SkipWithError("socket not open");
        return;
    }
    timed(state, "bare", [&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(1000)) {
            state.SkipWithError("no connection");
            return;
        }
        socket.write("12345678", 8);
        socket.waitForBytesWritten(1000);
        QByteArray reply;
        // The reply may come in pieces, so reading goes on until eight bytes are there or a wait
        // of one second fails.
        while (reply.size() < 8 && socket.waitForReadyRead(1000))
            reply += socket.readAll();
        benchmark::DoNotOptimize(reply.data());
        socket.abort();
    });
}
BENCHMARK(BM_BareLocalSocketRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    g_dir = &dir;
    // A runtime directory must be open to its owner alone, and this one may serve as such below.
    // Both are done before QApplication is made, so that Qt finds the variable set.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ratio = [](const char* what, const char* a, const char* b) {
        // A command-line filter can leave out either half of a pair; then no line is printed. The
        // means are in seconds, so 0.00005 shows as 0.050 ms.
        if (g_perIteration.count(a) && g_perIteration.count(b) && g_perIteration[b] > 0)
            std::printf("%s: %.3f ms / %.3f ms = %.2f\n", what, g_perIteration[a] * 1e3,
                g_perIteration[b] * 1e3, g_perIteration[a] / g_perIteration[b]);
    };
    ratio("A4 page file / one write of the same bytes", "page", "write");
    ratio("hand-over round trip / bare local-socket round trip", "handover", "bare");
    return 0;
}
