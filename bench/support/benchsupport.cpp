/*
 * Builds throwaway albums and test clips for the benchmarks, and measures, compares and prints
 * their times. Both album constructors go through OpenNewAlbum and work on the global
 * g_DesktopManager; PictureAlbum leaves its album open there, while ProgramAlbum closes its own so
 * that another process can open it. ProgramAlbum lives under TheProgramHome, whose first use
 * redirects HOME and the XDG directories of this process. Alternate keeps its samples by name in a
 * map that lasts as long as the process, and PrintAlternatedRatio takes its medians from there
 * once the runs are over.
 */
#include "support/benchsupport.h"

#include "output/videoconvert/videoconverter.h"
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daoworkspace.h"
#include "platform/settings/profile.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace benchsupport {

namespace {

// Makes a new local album, registers it and opens it as the current album;
// its top folder's node out. false when a step failed.
bool OpenNewAlbum(const QString& dbPath, const QString& localName, FolderData* root)
{
    // CreateDesktopDB returns nonzero on failure, as LookupFolder does below, while OpenDesktop
    // returns true on success.
    if (CreateDesktopDB(dbPath, localName))
        return false;
    DesktopEntry e;
    e.Path = dbPath;
    e.LocalDBName = localName;
    // OpenDesktop and DesktopNo take a number one above what AddDesktopEntry returns: a return of
    // 0 becomes album number 1.
    const int number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
    if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, number, false))
        return false;
    // These three fields tell LookupFolder which folder to find. Both constructors read
    // root.FolderNo afterwards, so the lookup has to succeed before any item is added.
    root->Desktop = true;
    root->Kind = NK_LOCAL_ALBUM;
    root->DesktopNo = number;
    return g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, *root, false) == 0;
}

} // namespace

// Any failed step returns early, and ok is set only after the last picture, so a caller must check
// ok before using the album. itemNos and paths grow together: entry i of each belongs to picture
// i.
PictureAlbum::PictureAlbum(int count, Pattern pattern, int titleDigits, int dotsPerMetre)
{
    // The global directories are set before the album is created and opened. Both values end in a
    // slash, so a file name can be appended directly.
    g_UserDataDir = dir.path() + QStringLiteral("/user/");
    g_ProgramDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/");
    const QString album = dir.path() + QStringLiteral("/album");
    QDir().mkpath(album);
    QDir().mkpath(g_UserDataDir);
    FolderData root;
    if (!OpenNewAlbum(album + QStringLiteral("/QF_desktop.mdb"), QStringLiteral("Local001.mdb"), &root))
        return;
    for (int i = 0; i < count; ++i) {
        QImage img(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            // With Bands, red depends only on the column, green only on the row, and blue is the
            // same all over one picture. The other pattern mixes both coordinates into green and
            // blue, which gives finer detail. The index i shifts the colours so that neighbouring
            // pictures differ: at x = 160 in picture 2, red is 10 + 20 = 30. The mask wraps values
            // above 255, so blue in Bands picture 7 is 259 & 0xFF = 3.
            for (int x = 0; x < img.width(); ++x)
                line[x] = pattern == Pattern::Bands
                    ? qRgb((x / 16 + i * 10) & 0xFF, (y / 12) & 0xFF, (i * 37) & 0xFF)
                    : qRgb((x / 16 + i * 10) & 0xFF, (y / 12 + x / 40) & 0xFF, ((x ^ y) / 8 + i * 37) & 0xFF);
        }
        if (dotsPerMetre > 0) {
            img.setDotsPerMeterX(dotsPerMetre);
            img.setDotsPerMeterY(dotsPerMetre);
        }
        ItemData item;
        // Zero padding keeps the titles in numeric order when sorted as text, as long as
        // titleDigits covers the largest index: with 4 digits picture 7 is "p0007". The file name
        // below is built from the same title and extension as the item.
        item.Title = QStringLiteral("p%1").arg(i, titleDigits, 10, QLatin1Char('0'));
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = root.FolderNo;
        const QString path = album + u'/' + item.Title + QStringLiteral(".jpg");
        if (!img.save(path, "JPEG", 85) || !g_DesktopManager.m_db.AddItem(item))
            return;
        itemNos.push_back(item.ItemNo);
        paths << path;
    }
    ok = true;
}

// The clip is encoded on the first call and shared by all later ones. A failure is kept too: each
// later call then returns the same empty string without trying again. The directory is a static of
// its own because the file must outlive the call.
QString Clip1080p()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/clip.mp4");
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=10"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=10"), QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), file});
        return p.waitForFinished(600000) && p.exitCode() == 0 ? file : QString();
    }();
    return path;
}

// Both arguments are totals over all iterations: 6,000,000 ns in 3 iterations is reported as 2 ms.
// The ratio needs no division by n, as it would cancel out; a reference of 0 gives a ratio of 0.
void Report(benchmark::State& state, qint64 projectNs, qint64 referenceNs)
{
    const double n = double(state.iterations());
    state.counters["project_ms"] = double(projectNs) / n / 1e6;
    state.counters["reference_ms"] = double(referenceNs) / n / 1e6;
    state.counters["ratio"] = referenceNs ? double(projectNs) / double(referenceNs) : 0.0;
}

// Waits up to ten minutes for ffmpeg and overwrites an existing output. The quality comes from
// CVideoConverter, so a change of that constant also reaches this run.
bool RunFfmpegToMjpegAvi(const QString& source, const QString& filter, double seconds, const QString& out)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-i"), source};
    // Placed after the input, -t limits the length of the output. Zero or a negative value
    // converts the whole source.
    if (seconds > 0)
        args << QStringLiteral("-t") << QString::number(seconds);
    // The pixel format is the last step of the filter chain, so it holds whatever the caller's
    // filter yields: "scale=640:480" becomes "scale=640:480,format=yuvj420p".
    const QString graph
        = filter.isEmpty() ? QStringLiteral("format=yuvj420p") : filter + QStringLiteral(",format=yuvj420p");
    args << QStringLiteral("-vf") << graph << QStringLiteral("-c:v") << QStringLiteral("mjpeg")
         << QStringLiteral("-q:v") << QString::number(CVideoConverter::kQuality) << QStringLiteral("-c:a")
         << QStringLiteral("pcm_s16le") << out;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    // An exit code means something only after a normal exit, so the exit status is tested first.
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Prints nothing when either name is missing or the reference took no time. The ratio is ours over
// reference: 3 s against 1.5 s prints 2.00, so a value below 1 means ours is faster.
void PrintSecondsRatio(
    const std::map<std::string, double>& seconds, const char* what, const char* ours, const char* reference)
{
    const auto a = seconds.find(ours), b = seconds.find(reference);
    if (a != seconds.end() && b != seconds.end() && b->second > 0)
        std::printf("%s: %.3f s / %.3f s = %.2f\n", what, a->second, b->second, a->second / b->second);
}

// The monotonic clock ignores changes to the system time. Its zero point is arbitrary, so only the
// difference of two readings means anything.
double NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double LoadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Takes a copy, so sorting leaves the caller's samples in the order of the rounds. An odd count
// gives the middle value, an even one the mean of the two middle ones: 4, 1, 3, 2 gives 2.5. No
// values give 0.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

// A map's elements stay in place when others are added, so the references and pointers handed out
// remain valid.
std::map<std::string, Alternation>& Alternations()
{
    static std::map<std::string, Alternation> kept;
    return kept;
}

} // namespace

// Runs every side once per round and moves the starting side on by one each time, so that no side
// always profits or suffers from its place: three sides run as 0 1 2, then 1 2 0, then 2 0 1. Side
// 0 is the one compared with each other side: medians of 30 ms for side 0 and 20 ms for side 1
// give ratio_1 = 1.5.
void Alternate(benchmark::State& state, const std::string& name,
    const std::vector<std::function<bool()>>& sides, const std::vector<std::function<void()>>& prepare)
{
    Alternation& a = Alternations()[name];
    // The benchmark library may call the same benchmark several times while it settles the
    // iteration count. Clearing the entry keeps only the samples of the latest call.
    a = Alternation();
    a.ms.resize(sides.size());
    size_t round = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t side = (k + round) % sides.size();
            // prepare may be shorter than sides or hold empty functions. Its work stays out of
            // both measurements: the library's timer is paused, and t0 is read only afterwards.
            if (side < prepare.size() && prepare[side]) {
                state.PauseTiming();
                prepare[side]();
                state.ResumeTiming();
            }
            const double t0 = NowMs();
            if (!sides[side]()) {
                state.SkipWithError("a side failed");
                return;
            }
            a.ms[side].push_back(NowMs() - t0);
        }
        a.load.push_back(LoadAverage());
        ++round;
    }
    for (size_t side = 1; side < sides.size(); ++side)
        state.counters["ratio_" + std::to_string(side)]
            = Median(a.ms[0]) / std::max(Median(a.ms[side]), 1e-9);
}

// Null when no run was made under this name. A further Alternate call with the same name replaces
// what the pointer shows.
const Alternation* Alternated(const std::string& name)
{
    const auto it = Alternations().find(name);
    return it == Alternations().end() ? nullptr : &it->second;
}

// perItem scales the two printed times but not the ratio: medians of 500 and 250 ms with perItem
// 10 print as 50.0 and 25.0 ms, ratio 2.00. An unknown name, a side out of range or a reference
// without samples prints nothing.
void PrintAlternatedRatio(
    const char* what, const std::string& name, size_t ours, size_t reference, double perItem)
{
    const Alternation* a = Alternated(name);
    if (!a || a->ms.size() <= std::max(ours, reference) || a->ms[reference].empty())
        return;
    const double o = Median(a->ms[ours]), r = Median(a->ms[reference]);
    std::printf(
        "%s (%zu alternated rounds, medians): ours %.1f ms, reference %.1f ms, ratio %.2f; load average "
        "%.1f\n",
        what, a->ms[ours].size(), o / perItem, r / perItem, r > 0 ? o / r : 0, Median(a->load));
}

ProgramHome::ProgramHome()
{
    // Kept for a profiler's run of the program by hand when asked.
    if (qEnvironmentVariableIsSet("BENCH_KEEP_HOME")) {
        dir.setAutoRemove(false);
        std::printf("home: %s\n", qPrintable(dir.path()));
    }
    for (const char* sub : {"config", "data", "runtime", "docs"})
        QDir().mkpath(dir.path() + u'/' + QLatin1String(sub));
    // A screen larger than the windows, so that neither is clamped to the
    // offscreen platform's small default screen.
    const QString screen = dir.path() + QStringLiteral("/screen.json");
    QFile json(screen);
    if (json.open(QIODevice::WriteOnly))
        json.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // The XDG convention wants the runtime directory open to its owner alone.
    QFile::setPermissions(dir.path() + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const struct {
        const char* name;
        QString value;
    } vars[] = {{"HOME", dir.path()}, {"XDG_CONFIG_HOME", dir.path() + QStringLiteral("/config")},
        {"XDG_DATA_HOME", dir.path() + QStringLiteral("/data")},
        {"XDG_RUNTIME_DIR", dir.path() + QStringLiteral("/runtime")},
        {"XDG_DOCUMENTS_DIR", dir.path() + QStringLiteral("/docs")},
        {"QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=") + screen}};
    // Each variable goes both into this process and into env, so that code run here and a program
    // started with env use the same directories.
    for (const auto& v : vars) {
        qputenv(v.name, v.value.toUtf8());
        env.insert(QLatin1String(v.name), v.value);
    }
}

ProgramHome& TheProgramHome()
{
    static ProgramHome home;
    return home;
}

// The album as the program leaves it at a normal end: one file in the
// rollback journal's format. A run killed at its end leaves it in the
// write-ahead log, which the next start would keep: each start is to find
// the album as a user's start finds it.
void CloseAlbumAsTheProgramDoes(const QString& dbPath)
{
    try {
        CDaoDatabase database;
        database.Open(dbPath, true);
        database.Close();
    } catch (const CDaoException&) {
        // The start that follows meets the album as it is.
    }
}

// The profile that makes the program start in this album's top folder.
void StartProgramInAlbum(const QString& dbPath, const QString& localName, const QString& albumDir)
{
    const QString browser = QStringLiteral("Browser");
    const struct {
        const char* name;
        QString value;
    } texts[] = {{"LocalDesktopPath0", dbPath}, {"LocalDesktopLocalDBName0", localName},
        {"LocalDesktopPath1", QString()}, {"CurrentDesktopType", QString::number(NK_LOCAL_ALBUM)},
        {"CurrentDesktopPath", albumDir}};
    for (const auto& t : texts)
        (void)WriteProfileString(browser, QLatin1String(t.name), t.value);
    const struct {
        const char* name;
        int value;
    } ints[] = {{"FirstRun", 0}, {"FirstRunUpdateCheck", 1}, {"MainFrameWidth", 1280},
        {"MainFrameHeight", 800}, {"MainFrameLeft", 0}, {"MainFrameTop", 0}, {"MainFrameMaximized", 0}};
    // The window of 1280 by 800 at the origin fits into the 1920 by 1200 screen that ProgramHome
    // describes.
    for (const auto& i : ints)
        (void)WriteProfileInt(browser, QLatin1String(i.name), i.value);
    // The settings must be on disk before another process starts and reads them.
    Profile().sync();
}

QString BuildDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/..");
}

// The same seed gives the same picture, so runs are comparable. Hue and line position wrap around:
// seed 10 has hue 370 % 360 = 10.
QByteArray ThumbnailPng(int seed)
{
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(seed * 37 % 360, 120, 200));
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(0, seed % 120, 160, 120 - seed % 120);
    p.drawEllipse(QPoint(40 + seed % 80, 60), 20, 20);
    // The painter has to let go of the image before it is converted and saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.convertToFormat(QImage::Format_Indexed8).save(&buffer, "PNG");
    return bytes;
}

// The name becomes both a directory under the program's home and part of localName, so albums need
// different names. As in PictureAlbum, ok is set only once everything has succeeded.
ProgramAlbum::ProgramAlbum(const QString& name, int count, const QString& movie, const QString& movieFolder)
{
    const QString base = TheProgramHome().dir.path() + u'/' + name;
    albumDir = base + QStringLiteral("/album");
    sources = base + QStringLiteral("/sources");
    QDir().mkpath(albumDir);
    QDir().mkpath(sources);
    dbPath = albumDir + QStringLiteral("/QF_desktop.mdb");
    localName = QStringLiteral("Local_%1.mdb").arg(name);
    FolderData root;
    if (!OpenNewAlbum(dbPath, localName, &root))
        return;
    CdbDatabase& db = g_DesktopManager.m_db;
    folderNo = root.FolderNo;
    // The movie's folder: the top one, or a folder of its own registered as
    // the album's folder check registers one.
    FolderData movies = root;
    if (!movieFolder.isEmpty()) {
        movies = FolderData();
        movies.Kind = NK_LOCAL_FOLDER;
        movies.DesktopNo = root.DesktopNo;
        movies.Path = movieFolder;
        if (!QDir().mkpath(albumDir + u'/' + movieFolder)
            || g_DesktopManager.LookupFolder(&db, movies, false))
            return;
    }
    // Sixteen thumbnails and sixteen source pictures serve any number of items, which keeps the
    // set-up short. Items pick theirs by number modulo 16: item 20 gets thumbnail 4 and 4.jpg.
    std::vector<QByteArray> pngs;
    for (int i = 0; i < 16; ++i) {
        pngs.push_back(ThumbnailPng(i));
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 53 % 360, 150, 180));
        if (!img.save(sources + QStringLiteral("/%1.jpg").arg(i), "JPEG", 85))
            return;
    }
    // Dated a day ahead, so no thumbnail is older than the file it belongs to.
    const COleDateTime later(QDateTime::currentDateTime().addDays(1));
    // The movie, when there is one, is the album's first item.
    const qint32 first = movie.isEmpty() ? 1 : 2;
    // One transaction spans all the inserts, which spares a commit for each row.
    db.m_pWorkspace->BeginTrans();
    // Adds one item in full: its row, thumbnail, position and file. The zero MotherItemNo makes it
    // a top-level item, the only kind plainthumbs::ReadFolder selects, and the date rises with the
    // number, so both orders agree.
    const auto add = [&](qint32 no, const QString& title, qint32 type, const QString& ext,
                         const QString& source) {
        const bool isMovie = type == IT_VIDEO;
        db.Execute(QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, "
                                  "ItemType, Ext, ItemDateTime) VALUES (?, ?, 0, 0, ?, ?, ?, ?)"),
            DaoParams{no, isMovie ? movies.FolderNo : folderNo, title, type, ext, 45000.0 + no * 0.001});
        ThumbData t;
        t.ItemNo = no;
        t.ThumbDateTime = later;
        t.ThumbSizeX = 160;
        t.ThumbSizeY = 120;
        t.ThumbData = pngs[size_t(no) % pngs.size()];
        const QString file = (isMovie ? QFileInfo(movieFile).path() : albumDir) + u'/' + title + u'.' + ext;
        // A hard link gives each item a file of its own name without copying the data. It requires
        // the source, including the caller's movie, to be on the same file system as the album,
        // and the target name to be free.
        return db.AddThumbnail(t) && db.AddThumbPos({no, 0, 0})
            && ::link(QFile::encodeName(source).constData(), QFile::encodeName(file).constData()) == 0;
    };
    if (!movie.isEmpty()) {
        // Set before the call to add, which reads movieFile to find the folder for the link. With
        // the folder "Trips" and a source ending in mp4 it is Trips/MOV_0001.mp4 under albumDir.
        movieFile = albumDir + (movieFolder.isEmpty() ? QString() : u'/' + movieFolder)
            + QStringLiteral("/MOV_0001.") + QFileInfo(movie).suffix();
        if (!add(1, QStringLiteral("MOV_0001"), IT_VIDEO, QFileInfo(movie).suffix(), movie))
            return;
    }
    // A movie takes number 1 and does not count towards count: with a movie and a count of 3, the
    // pictures are IMG_00002 to IMG_00004.
    for (qint32 no = first; no < first + count; ++no)
        if (!add(no, QStringLiteral("IMG_%1").arg(no, 5, 10, QLatin1Char('0')), IT_PICTURE,
                QStringLiteral("jpg"), sources + QStringLiteral("/%1.jpg").arg(no % 16)))
            return;
    // The commit comes before the close, as rows still in an open transaction would be lost with
    // the connection.
    db.m_pWorkspace->CommitTrans();
    (void)db.CloseDatabase();
    g_DesktopManager.FreeDesktopEntries();
    ok = true;
}

} // namespace benchsupport
