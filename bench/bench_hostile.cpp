// Hostile inputs: how long the program takes, and how much memory it peaks at,
// before it refuses what it must refuse. Each measurement runs in a process of
// its own (this program started again with "--case"), so that its peak
// resident size is its own; the reference is the tool a user would otherwise
// point at the same bytes, measured the same way in the same run.
//
//   restore of a backup nested 500 to 3,000 folders deep / bsdtar listing it
//   a 30-byte TARGA read from memory / Qt's image reader on the same bytes
//   the update information answered with 400 MiB, and trickled at a byte a
//   second against a 5-second timeout / curl with the same bounds
//   a video whose header says 12000 x 12000 / ffprobe reading its header
//   a page whose frames chain 3,000 pages deep / reading the 3,000 pages
//   JPEGs whose headers claim 30000 x 30000 (progressive, 111 KB) and 65500 x
//   65500 (baseline), a genuine 16000 x 16000 one and one cut at 700 bytes,
//   through the similar-image decoder and the shake and defocus analysis (the
//   search's path) / Qt's image reader on the same bytes, at the reduced size
//   where it offers one; the shared pixel limit is printed beside them
#include "correction/blur/bluranalysisservice.h"
#include "output/videoconvert/videoconverter.h"
#include "pipeline/sources/mhtwriter.h"
#include "platform/archive/odbarchive.h"
#include "platform/imaging/lead.h"
#include "platform/imaging/leadex.h"
#include "platform/simrel/simreldecode.h"
#include "platform/ui/messagebox.h"
#include "search/blur/blursearch.h"
#include "shell/update/autoupdater.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <jpeglib.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// ---- the measured processes ----------------------------------------------

struct ChildRun {
    double seconds = 0;
    double peakMiB = 0;
    int exitCode = -1;
};

// Runs argv as a child and takes its own wall time and peak resident size.
ChildRun RunChild(const QStringList& args)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return run;
    clock_gettime(CLOCK_MONOTONIC, &end);
    run.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

QString Self()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

// The start of this program alone (its libraries loaded, an application made):
// what every case of ours pays before its work begins.
const ChildRun& ProcessStart()
{
    static const ChildRun start = [] {
        ChildRun best;
        for (int i = 0; i < 3; ++i) {
            const ChildRun run = RunChild({Self(), "--case", "start"});
            if (i == 0 || run.seconds < best.seconds)
                best = run;
        }
        return best;
    }();
    return start;
}

void Report(benchmark::State& state, const ChildRun& ours, const ChildRun& reference)
{
    state.counters["ours_s"] = ours.seconds;
    state.counters["start_s"] = ProcessStart().seconds;
    state.counters["start_peak_MiB"] = ProcessStart().peakMiB;
    state.counters["ours_peak_MiB"] = ours.peakMiB;
    state.counters["ref_s"] = reference.seconds;
    state.counters["ref_peak_MiB"] = reference.peakMiB;
    state.counters["ratio_time"] = reference.seconds > 0 ? ours.seconds / reference.seconds : 0;
    state.counters["ours_exit"] = ours.exitCode;
}

QString WorkDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_hostile-XXXXXX"));
    return dir.path();
}

// ---- the inputs, made here -----------------------------------------------

// A backup whose one file lies `depth` folders deep.
QString DeepBackup(int depth)
{
    const QString path = WorkDir() + QStringLiteral("/deep%1.odb").arg(depth);
    if (QFile::exists(path))
        return path;
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return {};
    auto add = [&](const QByteArray& name, unsigned type, const QByteArray& data) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, type);
        archive_entry_set_perm(e, type == AE_IFDIR ? 0755 : 0644);
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        if (!data.isEmpty())
            archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    };
    add(".odb-manifest", AE_IFREG, "title=Orrindav.2.0\nversion=200\ntext=\n");
    QByteArray name;
    for (int level = 1; level < depth; ++level) {
        name += level == 1 ? "d" : "/d";
        add(name, AE_IFDIR, {});
    }
    add(name + "/leaf.txt", AE_IFREG, "leaf");
    archive_write_close(a);
    archive_write_free(a);
    return path;
}

// 30 bytes whose TARGA header claims a 65000 x 65000 run-length picture.
// A JPEG written row by row with libjpeg (no picture held), rows from a
// smooth pattern with a little texture.
QByteArray WriteJpeg(int w, int h, bool progressive, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * 3);
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < w; ++x) {
            row[size_t(3 * x)] = uchar((x / 7 + y / 5) & 0xFF);
            row[size_t(3 * x + 1)] = uchar(((x ^ y) >> 3) & 0xFF);
            row[size_t(3 * x + 2)] = uchar((x * y >> 9) & 0xFF);
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// The same bytes with the frame header's sides changed to w x h.
QByteArray ClaimSize(QByteArray jpeg, int w, int h)
{
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(h >> 8), jpeg[i + 6] = char(h & 0xFF);
            jpeg[i + 7] = char(w >> 8), jpeg[i + 8] = char(w & 0xFF);
            break;
        }
    return jpeg;
}

// kind 0: progressive claiming 30000 x 30000; 1: baseline claiming 65500 x
// 65500; 2: a genuine 16000 x 16000; 3: a 700-byte start of a 640 x 480.
QString HostileJpeg(int kind)
{
    const QString path = WorkDir() + QStringLiteral("/hostile%1.jpg").arg(kind);
    if (QFile::exists(path))
        return path;
    QByteArray bytes;
    if (kind == 0)
        bytes = ClaimSize(WriteJpeg(1200, 1200, true, 75), 30000, 30000);
    else if (kind == 1)
        bytes = ClaimSize(WriteJpeg(1200, 1200, false, 75), 65500, 65500);
    else if (kind == 2)
        bytes = WriteJpeg(16000, 16000, false, 75);
    else
        bytes = WriteJpeg(640, 480, false, 90).left(700);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

QString TinyTarga()
{
    const QString path = WorkDir() + QStringLiteral("/tiny.tga");
    QByteArray h(18, '\0');
    h[2] = 10;
    h[12] = char(65000 & 0xFF);
    h[13] = char(65000 >> 8);
    h[14] = char(65000 & 0xFF);
    h[15] = char(65000 >> 8);
    h[16] = 24;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(h + QByteArray(12, '\xFF'));
    return path;
}

// A one-frame Motion JPEG AVI made by the ffmpeg tool, its header then saying
// 12000 x 12000.
QString HugeHeaderVideo()
{
    const QString path = WorkDir() + QStringLiteral("/huge.avi");
    if (QFile::exists(path))
        return path;
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=1", "-frames:v", "1", "-c:v",
            "mjpeg", "-an", path});
    if (!ff.waitForFinished(60000) || ff.exitCode() != 0)
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return {};
    QByteArray bytes = f.readAll();
    const qsizetype strf = bytes.indexOf("strf");
    if (strf < 0)
        return {};
    for (qsizetype at : {strf + 12, strf + 16})
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((12000 >> (8 * i)) & 0xFF);
    f.seek(0);
    f.write(bytes);
    return path;
}

// Pages p0 .. p(n-1), each a frame of the next.
QString FrameChain(int pages)
{
    const QString dir = WorkDir() + QStringLiteral("/chain");
    if (!QFile::exists(dir + QStringLiteral("/p0.html"))) {
        QDir().mkpath(dir);
        for (int i = 0; i < pages; ++i) {
            QFile f(dir + QStringLiteral("/p%1.html").arg(i));
            if (f.open(QIODevice::WriteOnly))
                f.write("<frameset><frame src=\"p" + QByteArray::number(i + 1) + ".html\"></frameset>\n");
        }
    }
    return dir;
}

// A certificate for 127.0.0.1 made by the openssl tool.
bool MakeCertificate(QString* cert, QString* key)
{
    *cert = WorkDir() + QStringLiteral("/cert.pem");
    *key = WorkDir() + QStringLiteral("/key.pem");
    if (QFile::exists(*cert))
        return true;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            *key, "-out", *cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
            "subjectAltName=IP:127.0.0.1"});
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}

// ---- the child cases -----------------------------------------------------

class StderrSink final : public IMessageSink
{
public:
    int Show(const MessageRequest& r) override
    {
        std::fprintf(stderr, "message: %s\n", r.text.toUtf8().constData());
        return IDOK;
    }
};

// An HTTPS server answering every request with `mode`: "big" sends 400 MiB
// without a length, "trickle" one byte a second. Writes its port to portFile.
int Serve(int argc, char** argv, const QString& mode, const QString& portFile, const QString& certPath,
    const QString& keyPath)
{
    QCoreApplication app(argc, argv);
    QFile c(certPath), k(keyPath);
    c.open(QIODevice::ReadOnly);
    k.open(QIODevice::ReadOnly);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(c.readAll()));
    config.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    QSslServer server;
    server.setSslConfiguration(config);
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // The request may have come with the handshake, before this
            // connection was handed over: answer what is there as well.
            auto answer = [socket, mode] {
                if (socket->bytesAvailable() == 0)
                    return;
                socket->readAll();
                if (socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
                auto sent = std::make_shared<qint64>(0);
                if (mode == QLatin1String("big")) {
                    const QByteArray block(1 << 20, 'x');
                    // Written as the peer takes it: an encrypting socket takes
                    // every write at once into its own buffer.
                    auto* ssl = qobject_cast<QSslSocket*>(socket);
                    auto waiting = [socket, ssl] {
                        return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
                    };
                    auto more = [socket, sent, block, waiting] {
                        while (waiting() < (4 << 20) && *sent < (qint64(400) << 20)) {
                            socket->write(block);
                            *sent += block.size();
                        }
                        if (*sent >= (qint64(400) << 20) && waiting() == 0)
                            socket->disconnectFromHost();
                    };
                    QObject::connect(socket, &QIODevice::bytesWritten, socket, more);
                    if (ssl)
                        QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, socket, more);
                    more();
                } else {
                    auto* timer = new QTimer(socket);
                    QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
                    timer->start(1000);
                }
            };
            QObject::connect(socket, &QTcpSocket::readyRead, socket, answer);
            answer();
        }
    });
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 2;
    QFile port(portFile);
    if (!port.open(QIODevice::WriteOnly))
        return 2;
    port.write(QByteArray::number(server.serverPort()));
    port.close();
    return app.exec();
}

int RunCase(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString what = QString::fromLocal8Bit(argv[2]);
    auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    if (what == QLatin1String("restore")) {
        QCoreApplication app(argc, argv);
        return int(ExtractOdbArchive(arg(3), arg(4), QStringLiteral("Orrindav.2.0"), 200, nullptr).result);
    }
    if (what == QLatin1String("picture") || what == QLatin1String("picture-qt")) {
        QGuiApplication app(argc, argv);
        QFile f(arg(3));
        if (!f.open(QIODevice::ReadOnly))
            return 2;
        const QByteArray bytes = f.readAll();
        if (what == QLatin1String("picture-qt")) {
            QImageReader reader(arg(3));
            return reader.read().isNull() ? 1 : 0;
        }
        CLead control;
        return control.LoadMemory(bytes, 0, 1, 1, qint32(bytes.size())) != 0 ? 1 : 0;
    }
    if (what == QLatin1String("simrel-jpeg")) {
        FILE* f = std::fopen(argv[3], "rb");
        SimrelDecoded decoded;
        const int result = f ? DecodeJpegForFeatures(f, &decoded) : -1;
        if (f)
            std::fclose(f);
        return result == 0 ? 0 : 1;
    }
    if (what == QLatin1String("blur-file")) {
        // The shake and defocus search's analysis of one file.
        QGuiApplication app(argc, argv);
        CLeadEx control;
        if (control.Info().ReadFileInfo(arg(3), 0, 0) != 0)
            return 1;
        CBlurAnalysisService analysis;
        double l = 0, a = 0, d = 0;
        return AnalyzeBlurFile(control, analysis, arg(3), control.Info().InfoWidth(),
                   control.Info().InfoHeight(), nullptr, &l, &a, &d)
                == 0
            ? 0
            : 1;
    }
    if (what == QLatin1String("picture-qt-reduced")) {
        // Qt's reader at an eighth of the claimed size where it can (its JPEG
        // reader scales while decoding).
        QGuiApplication app(argc, argv);
        QImageReader reader(arg(3));
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size / 8);
        return reader.read().isNull() ? 1 : 0;
    }
    if (what == QLatin1String("video")) {
        QCoreApplication app(argc, argv);
        CVideoConverter converter;
        return converter.Convert(arg(3), arg(4), 0, 0) ? 0 : 1;
    }
    if (what == QLatin1String("mht") || what == QLatin1String("read-pages")) {
        QCoreApplication app(argc, argv);
        if (what == QLatin1String("read-pages")) {
            qint64 total = 0;
            for (const QFileInfo& page : QDir(arg(3)).entryInfoList(QDir::Files)) {
                QFile f(page.filePath());
                if (f.open(QIODevice::ReadOnly))
                    total += f.readAll().size();
            }
            return total > 0 ? 0 : 1;
        }
        CHtml2Mht writer;
        QStringList taken;
        return writer.Html2Mht(arg(3) + QStringLiteral("/p0.html"), arg(4), arg(5), taken) ? 0 : 1;
    }
    if (what == QLatin1String("serve"))
        return Serve(argc, argv, arg(3), arg(4), arg(5), arg(6));
    if (what == QLatin1String("start")) {
        QApplication app(argc, argv);
        return 0;
    }
    if (what == QLatin1String("update")) {
        QApplication app(argc, argv);
        StderrSink sink;
        ScopedSeams seams(SeamSet().set<IMessageSink>(&sink));
        QFile c(arg(4));
        c.open(QIODevice::ReadOnly);
        CAutoUpdater updater(nullptr, QStringLiteral("ornd02"));
        updater.SetURLs(arg(3) + QStringLiteral("/updata/ornd/ornd02_up.txt"));
        updater.SetTrustedCertificates(c.readAll());
        updater.SetTimeout(arg(5).toInt());
        return updater.CheckForUpdate(QStringLiteral("R1b")) ? 0 : 1;
    }
    return 2;
}

// ---- the benchmarks ------------------------------------------------------

void BM_RestoreNested(benchmark::State& state)
{
    const QString backup = DeepBackup(int(state.range(0)));
    const QString target = WorkDir() + QStringLiteral("/target");
    ChildRun ours, reference;
    for (auto _ : state) {
        QDir(target).removeRecursively();
        ours = RunChild({Self(), "--case", "restore", backup, target});
        reference = RunChild({"bsdtar", "-tf", backup});
    }
    Report(state, ours, reference);
}
BENCHMARK(BM_RestoreNested)
    ->Arg(130)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Iterations(1)
    ->UseRealTime();

// Item by item: the similar-image decoder and the shake and defocus analysis
// on the hostile JPEGs, against Qt's reader; the shared limit in megapixels.
void BM_HostileJpeg(benchmark::State& state)
{
    const int kind = int(state.range(0)), route = int(state.range(1));
    const QString file = HostileJpeg(kind);
    ChildRun ours, reference;
    for (auto _ : state) {
        ours = RunChild({Self(), "--case", route == 0 ? "simrel-jpeg" : "blur-file", file});
        reference = RunChild({Self(), "--case", "picture-qt-reduced", file});
    }
    Report(state, ours, reference);
    // The largest square the shared limit lets any decoder take.
    qint64 lo = 1, hi = 65536;
    while (hi - lo > 1)
        (PictureSizeLoadable((lo + hi) / 2, (lo + hi) / 2) ? lo : hi) = (lo + hi) / 2;
    state.counters["limit_square_side"] = double(lo);
    state.counters["file_KiB"] = double(QFileInfo(file).size()) / 1024.0;
}
BENCHMARK(BM_HostileJpeg)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"jpeg", "blur"})
    ->Iterations(1)
    ->UseRealTime();

void BM_ThirtyBytePicture(benchmark::State& state)
{
    const QString file = TinyTarga();
    ChildRun ours, reference;
    for (auto _ : state) {
        ours = RunChild({Self(), "--case", "picture", file});
        reference = RunChild({Self(), "--case", "picture-qt", file});
    }
    Report(state, ours, reference);
}
BENCHMARK(BM_ThirtyBytePicture)->Iterations(1)->UseRealTime();

// mode 0: 400 MiB without a length, 30 s allowed; mode 1: a byte a second, 5 s allowed.
void BM_UpdateInformation(benchmark::State& state)
{
    const bool trickle = state.range(0) == 1;
    QString cert, key;
    if (!MakeCertificate(&cert, &key)) {
        state.SkipWithError("no certificate");
        return;
    }
    const QString portFile = WorkDir() + QStringLiteral("/port");
    QFile::remove(portFile);
    QProcess server;
    server.start(Self(), {"--case", "serve", trickle ? "trickle" : "big", portFile, cert, key});
    for (int i = 0; i < 200 && !QFile::exists(portFile); ++i)
        QThread::msleep(50);
    QFile port(portFile);
    if (!port.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no server");
        return;
    }
    const QString base = QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(port.readAll());
    const QString timeoutMs = trickle ? "5000" : "30000";
    ChildRun ours, reference;
    for (auto _ : state) {
        ours = RunChild({Self(), "--case", "update", base, cert, timeoutMs});
        reference = RunChild({"curl", "-s", "-o", "/dev/null", "--cacert", cert, "--max-filesize", "65536",
            "--max-time", trickle ? "5" : "30", base + "/updata/ornd/ornd02_up.txt"});
    }
    server.kill();
    server.waitForFinished();
    Report(state, ours, reference);
}
BENCHMARK(BM_UpdateInformation)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime();

void BM_HugeFrameVideo(benchmark::State& state)
{
    const QString video = HugeHeaderVideo();
    if (video.isEmpty()) {
        state.SkipWithError("no video");
        return;
    }
    ChildRun ours, reference;
    for (auto _ : state) {
        ours = RunChild({Self(), "--case", "video", video, WorkDir() + "/out.avi"});
        reference = RunChild({"ffprobe", "-v", "error", "-show_streams", video});
    }
    Report(state, ours, reference);
}
BENCHMARK(BM_HugeFrameVideo)->Iterations(1)->UseRealTime();

void BM_FrameChain3000(benchmark::State& state)
{
    const QString chain = FrameChain(3000);
    const QString work = WorkDir() + QStringLiteral("/mhtwork");
    QDir().mkpath(work);
    ChildRun ours, reference;
    for (auto _ : state) {
        ours = RunChild({Self(), "--case", "mht", chain, WorkDir() + "/chain.mht", work});
        reference = RunChild({Self(), "--case", "read-pages", chain});
    }
    Report(state, ours, reference);
}
BENCHMARK(BM_FrameChain3000)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--case")
        return RunCase(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
