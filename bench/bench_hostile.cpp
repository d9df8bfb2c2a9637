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
//   damaged album databases: a log whose last commit claims 0xFFFFFFFF and
//   2^31-1 pages, 300 rows in 512-byte pages with the page size field hit,
//   9.9 MB of cells pointing into one overflow chain a page short, through
//   the salvage / the engine's own tool recovering them (sqlite3 .recover)
#include "correction/blur/bluranalysisservice.h"
#include "output/videoconvert/videoconverter.h"
#include "pipeline/sources/mhtwriter.h"
#include "platform/archive/odbarchive.h"
#include "platform/dao/daoworkspace.h"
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
#include <QtEndian>
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <jpeglib.h>
#include <memory>
#include <sqlite3.h>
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

// ---- damaged album databases --------------------------------------------

void RunSql(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK)
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

qint64 CountRows(const QString& path, const char* table)
{
    if (!QFile::exists(path))
        return 0;
    sqlite3* db = nullptr;
    qint64 n = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

const QByteArray kItemTable
    = "CREATE TABLE item (no INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, body TEXT);";

QByteArray ItemInserts(int from, int to)
{
    return "WITH RECURSIVE n(i) AS (SELECT " + QByteArray::number(from)
        + " UNION ALL SELECT i + 1 FROM n WHERE i < " + QByteArray::number(to)
        + ") INSERT INTO item (title, body) SELECT 't' || i, hex(randomblob(90)) FROM n;";
}

// The page size field of a file's header hit: the engine no longer opens it.
void HitPageSize(const QString& path)
{
    QByteArray bytes = ReadAll(path);
    bytes[16] = 0;
    bytes[17] = 3;
    WriteAll(path, bytes);
}

// 300 rows in pages of 512 bytes, the page size field hit.
QString SmallPageAlbum()
{
    const QString path = WorkDir() + QStringLiteral("/page512.mdb");
    if (QFile::exists(path))
        return path;
    RunSql(path, "PRAGMA page_size=512;" + kItemTable + "BEGIN;" + ItemInserts(1, 300) + "COMMIT;");
    HitPageSize(path);
    return path;
}

// 50 rows in the file and 250 committed in a log beside it whose last commit
// claims `claim` pages, its sums made to agree; the file's page size field hit.
QString ClaimingLog(quint32 claim)
{
    const QString path = WorkDir() + QStringLiteral("/claim%1.mdb").arg(claim, 8, 16, QLatin1Char('0'));
    const QString log = path + QStringLiteral("-wal");
    if (QFile::exists(path))
        return path;
    RunSql(path, "PRAGMA page_size=4096;" + kItemTable + "BEGIN;" + ItemInserts(1, 50) + "COMMIT;");
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
        "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; BEGIN;" + ItemInserts(51, 300) + "COMMIT;",
        nullptr, nullptr, nullptr);
    QByteArray wal = ReadAll(log);
    sqlite3_close(db); // folds the log in: both are put back as the writer left them
    QByteArray file = ReadAll(path);
    file[18] = 2;
    file[19] = 2;
    file[16] = 0;
    file[17] = 3;
    WriteAll(path, file);
    auto* d = reinterpret_cast<uchar*>(wal.data());
    const bool big = qFromBigEndian<quint32>(d) & 1;
    const qsizetype frame = 24 + qsizetype(qFromBigEndian<quint32>(d + 8));
    auto sum = [big](const uchar* p, qsizetype n, quint32* s) {
        for (qsizetype i = 0; i + 8 <= n; i += 8) {
            s[0] += (big ? qFromBigEndian<quint32>(p + i) : qFromLittleEndian<quint32>(p + i)) + s[1];
            s[1] += (big ? qFromBigEndian<quint32>(p + i + 4) : qFromLittleEndian<quint32>(p + i + 4)) + s[0];
        }
    };
    qsizetype last = -1;
    for (qsizetype at = 32; at + frame <= wal.size(); at += frame)
        if (qFromBigEndian<quint32>(d + at + 4) != 0)
            last = at;
    quint32 s[2] = {qFromBigEndian<quint32>(d + 24), qFromBigEndian<quint32>(d + 28)};
    for (qsizetype at = 32; at + frame <= wal.size(); at += frame) {
        if (at == last)
            qToBigEndian<quint32>(claim, d + at + 4);
        if (qFromBigEndian<quint32>(d + at) == 1)
            qToBigEndian<quint16>(3, d + at + 24 + 16);
        sum(d + at, 8, s);
        sum(d + at + 24, frame - 24, s);
        qToBigEndian<quint32>(s[0], d + at + 16);
        qToBigEndian<quint32>(s[1], d + at + 20);
    }
    WriteAll(log, wal);
    return path;
}

QByteArray Varint(quint64 v)
{
    QByteArray groups;
    do {
        groups.prepend(char(v & 0x7f));
        v >>= 7;
    } while (v != 0);
    for (qsizetype i = 0; i + 1 < groups.size(); ++i)
        groups[i] = char(groups[i] | 0x80);
    return groups;
}

// About 9.9 MB of 4096-byte pages: 1200 table leaves whose cells all point
// into one overflow chain of 1200 pages that ends a page short of what each
// of them needs, the page size field hit.
QString BrokenChains()
{
    const QString path = WorkDir() + QStringLiteral("/chains.mdb");
    if (QFile::exists(path))
        return path;
    RunSql(path, "PRAGMA page_size=4096; CREATE TABLE raw (v BLOB);");
    QByteArray bytes = ReadAll(path);
    const qint64 filePages = bytes.size() / 4096;
    const qint64 usable = 4096;
    const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
    const qint64 leafPages = 1200, chainPages = 1200;
    const qint64 size = minLocal + (usable - 4) * (chainPages + 1);
    QByteArray local = char(5) + Varint(quint64(2 * (size - 5) + 12));
    local += QByteArray(minLocal - local.size(), 'x');
    const quint32 chainStart = quint32(filePages + leafPages + 1);
    qint64 rowid = 1;
    for (qint64 l = 0; l < leafPages; ++l) {
        QByteArray page(4096, '\0');
        QList<int> offsets;
        int contentStart = 4096;
        for (;;) {
            QByteArray cell = Varint(quint64(size)) + Varint(quint64(rowid)) + local + QByteArray(4, '\0');
            qToBigEndian<quint32>(chainStart, reinterpret_cast<uchar*>(cell.data()) + cell.size() - 4);
            if (contentStart - cell.size() < 8 + 2 * (offsets.size() + 1))
                break;
            contentStart -= int(cell.size());
            page.replace(contentStart, cell.size(), cell);
            offsets << contentStart;
            ++rowid;
        }
        auto* h = reinterpret_cast<uchar*>(page.data());
        h[0] = 0x0D;
        qToBigEndian<quint16>(quint16(offsets.size()), h + 3);
        qToBigEndian<quint16>(quint16(contentStart), h + 5);
        for (qsizetype i = 0; i < offsets.size(); ++i)
            qToBigEndian<quint16>(quint16(offsets[i]), h + 8 + 2 * i);
        bytes += page;
    }
    for (qint64 i = 0; i < chainPages; ++i) {
        QByteArray page(4096, 'y');
        qToBigEndian<quint32>(
            i + 1 < chainPages ? quint32(chainStart + i + 1) : 0u, reinterpret_cast<uchar*>(page.data()));
        bytes += page;
    }
    WriteAll(path, bytes);
    HitPageSize(path);
    return path;
}

// A copy of a damaged file and its log under a fresh name, for a run that may
// write them.
QString CopyOfDamaged(const QString& path, const QString& name)
{
    const QString copy = WorkDir() + u'/' + name;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(copy + QLatin1String(suffix));
    QFile::copy(path, copy);
    if (QFile::exists(path + QStringLiteral("-wal")))
        QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    return copy;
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
    if (what == QLatin1String("salvage")) {
        QCoreApplication app(argc, argv);
        QFile::remove(arg(4));
        try {
            return CDaoWorkspace::SalvageDatabase(arg(3), arg(4)) ? 0 : 1;
        } catch (...) {
            return 1;
        }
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

// The salvage of a damaged album database, and the engine's own tool
// recovering the same bytes into a new file (sqlite3 .recover), each on a copy.
// rows_* are the rows each kept of the 300 (0 for the chains, which hold none
// whole).
void SalvageCase(benchmark::State& state, const QString& damaged, const char* table)
{
    const QString ours = WorkDir() + QStringLiteral("/salvaged.mdb");
    const QString theirs = WorkDir() + QStringLiteral("/recovered.mdb");
    ChildRun run, reference;
    for (auto _ : state) {
        const QString a = CopyOfDamaged(damaged, QStringLiteral("ours.mdb"));
        QFile::remove(ours);
        run = RunChild({Self(), "--case", "salvage", a, ours});
        const QString b = CopyOfDamaged(damaged, QStringLiteral("theirs.mdb"));
        QFile::remove(theirs);
        reference = RunChild({"sh", "-c", "sqlite3 \"$0\" .recover | sqlite3 \"$1\"", b, theirs});
    }
    Report(state, run, reference);
    state.counters["rows_ours"] = double(CountRows(ours, table));
    state.counters["rows_ref"] = double(CountRows(theirs, table));
}

void BM_SalvageLogClaimingPages(benchmark::State& state)
{
    SalvageCase(state, ClaimingLog(quint32(state.range(0))), "item");
}
BENCHMARK(BM_SalvageLogClaimingPages)->Arg(0xFFFFFFFFLL)->Arg(0x7FFFFFFF)->Iterations(1)->UseRealTime();

void BM_SalvageSmallPagesSizeLost(benchmark::State& state)
{
    SalvageCase(state, SmallPageAlbum(), "item");
}
BENCHMARK(BM_SalvageSmallPagesSizeLost)->Iterations(1)->UseRealTime();

void BM_SalvageBrokenChains(benchmark::State& state)
{
    const QString path = BrokenChains();
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    SalvageCase(state, path, "raw");
}
BENCHMARK(BM_SalvageBrokenChains)->Iterations(1)->UseRealTime();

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
