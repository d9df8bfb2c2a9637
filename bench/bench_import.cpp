// Import into one album folder, each set against the plain work of the same
// files by the tools a user would otherwise use, in the same run. The
// pictures are a camera's: 4000 x 3000 JPEGs of the free photographs' detail
// with a sensor's grain, about 3.5 MB each.
//  - camera JPEGs that carry none (decoded for their
//    thumbnail), against cp into a folder plus vipsthumbnail of them (one
//    thread);
//  - camera JPEGs that carry an EXIF thumbnail (copied unchanged,
//    thumbnail from the EXIF block), EXIF segment first as cameras write them and
//    after a JFIF segment as editors and phones do, against cp plus an fdatasync
//    of each copy (sync -d), the work of storing them safely;
//  - 640 x 480 JPEGs with 100 and with 10,000 items already in the album
//    (rows of other folders, each with its thumbnail and position), against cp
//    plus vipsthumbnail.
// The figures per file and the ratios (import time / reference time) are printed
// at the end. Only the imports and the reference tools are timed: the files,
// the folders and the album's rows are made outside the measured part.
#include "../tests/support/camerafaults.h"
#include "pipeline/import/importfile.h"
#include "pipeline/import/importrun.h"
#include "platform/dao/daojournal.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/deferredcommitsync.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <map>
#include <sqlite3.h>

namespace {

constexpr int kFiles = 40;
constexpr int kSmallFiles = 50;

// A JFIF segment (version 1.1, 72 dots per inch, no thumbnail) as editors put it
// before the EXIF segment.
const char kJfifSegment[] = "\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x00\x48\x00\x48\x00\x00";

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", quality);
    return bytes;
}

struct Fixture {
    QTemporaryDir dir;
    QStringList withExif, withoutExif, jfifThenExif, small;
    QString album, dbPath;
    int albumNo = 0;
    FolderData root;
    int folderSerial = 0;

    Fixture()
    {
        // Camera pictures: a photograph's own detail over 4000 x 3000, the
        // sensor's grain and a camera's JPEG (about 3.5 MB each, as a 12
        // megapixel camera writes).
        const char* const photos[] = {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg",
            "camera.png", "brick.png", "grass.png", "gravel.png"};
        QDir().mkpath(dir.path() + QStringLiteral("/exif"));
        QDir().mkpath(dir.path() + QStringLiteral("/plain"));
        QDir().mkpath(dir.path() + QStringLiteral("/jfif"));
        QDir().mkpath(dir.path() + QStringLiteral("/small"));
        QImage img;
        for (int i = 0; i < kFiles * 2; ++i) {
            img = camerafaults::Picture4000(
                camerafaults::Picture640(QString::fromLatin1(photos[i % 8]), (i / 8) % 3));
            if (img.isNull())
                qFatal("bench pictures: the photographs of tests/data/photos cannot be read");
            QByteArray jpeg = camerafaults::CameraJpeg(img, quint32(i + 1));
            const bool exif = i < kFiles;
            const QString path = dir.path()
                + (exif ? QStringLiteral("/exif/e%1.jpg") : QStringLiteral("/plain/p%1.jpg"))
                      .arg(i, 2, 10, QLatin1Char('0'));
            if (exif) {
                // Cameras put the EXIF block first: no JFIF segment.
                if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
                    jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
            }
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(jpeg);
            f.close();
            if (exif) {
                const QByteArray thumb = EncodeJpeg(img.scaled(160, 120), 80);
                auto image = Exiv2::ImageFactory::open(path.toStdString());
                image->readMetadata();
                Exiv2::ExifData data;
                data["Exif.Image.Make"] = "Tavrenco";
                data["Exif.Photo.DateTimeOriginal"] = "2005:03:07 10:11:12";
                Exiv2::ExifThumb(data).setJpegThumbnail(
                    reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
                image->setExifData(data);
                image->writeMetadata();
                withExif << path;
                // The same file with a JFIF segment in front of its EXIF segment.
                QFile written(path);
                written.open(QIODevice::ReadOnly);
                QByteArray bytes = written.readAll();
                written.close();
                if (!bytes.startsWith("\xFF\xD8\xFF\xE1"))
                    qFatal("bench file %s: the EXIF segment is not first", qPrintable(path));
                bytes.insert(2, QByteArray(kJfifSegment, 18));
                const QString jfif
                    = dir.path() + QStringLiteral("/jfif/j%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
                QFile out(jfif);
                out.open(QIODevice::WriteOnly);
                out.write(bytes);
                out.close();
                jfifThenExif << jfif;
            } else {
                withoutExif << path;
            }
        }
        qint64 bytes = 0;
        for (const QString& path : withExif)
            bytes += QFileInfo(path).size();
        std::printf("camera files: %.2f MB on average\n", double(bytes) / withExif.size() / 1e6);
        const QImage smallPicture = img.scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int i = 0; i < kSmallFiles; ++i) {
            QImage picture = smallPicture;
            QPainter p(&picture);
            p.fillRect(10 + i * 8, 40, 200, 150, QColor(30 * i % 256, 160, 60));
            p.end();
            const QString path
                = dir.path() + QStringLiteral("/small/s%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(EncodeJpeg(picture, 90));
            f.close();
            small << path;
        }

        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        album = dir.path() + QStringLiteral("/album");
        QDir().mkpath(album);
        dbPath = album + QStringLiteral("/QF_desktop.mdb");
        CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb"));
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        albumNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        // Opened as the program opens the current album, with the journal it
        // takes on this disk.
        if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, albumNo, false))
            qFatal("bench album: %s", qPrintable(g_DesktopManager.m_db.m_strError));
        std::printf(
            "album journal: %s\n", UsesWriteAheadLog(g_DesktopManager.m_db) ? "write-ahead log" : "rollback");
        root.Desktop = true;
        root.Kind = NK_LOCAL_ALBUM;
        root.DesktopNo = albumNo;
        g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, root, false);
    }

    // A new, empty folder of the album for one round of imports.
    FolderData freshFolder(QString* path)
    {
        const QString name = QStringLiteral("round%1").arg(++folderSerial);
        QDir().mkpath(album + u'/' + name);
        FolderData f;
        f.Path = name;
        f.Kind = NK_LOCAL_FOLDER;
        f.DesktopNo = albumNo;
        g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, f, false);
        *path = album + u'/' + name + u'/';
        return f;
    }

    // One number out of the album database.
    qint64 scalar(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(g_DesktopManager.m_db.EngineHandle(), sql, -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return value;
    }

    // Items of other folders up to `count` items in the album, each with its
    // thumbnail row (about 8 KiB, as a 210-pixel picture's) and position row,
    // 2,000 to a folder, in one transaction.
    void growAlbumTo(int count)
    {
        CdbDatabase& db = g_DesktopManager.m_db;
        qint64 have = scalar("SELECT COUNT(*) FROM ItemMST");
        qint64 no = scalar("SELECT COALESCE(MAX(ItemNo), 0) FROM ItemMST");
        if (have < 0 || no < 0)
            qFatal("bench album: cannot count its items");
        const QByteArray picture(8 * 1024, '\x5A');
        db.m_pWorkspace->BeginTrans();
        for (; have < count; ++have) {
            ++no;
            db.Execute(QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, "
                                      "ItemType, Ext, ItemDateTime) VALUES (?, ?, 0, 0, ?, ?, 'jpg', ?)"),
                DaoParams{qint32(no), qint32(900000 + have / 2000),
                    QStringLiteral("IMG_%1").arg(no, 5, 10, QLatin1Char('0')), qint32(IT_PICTURE),
                    45000.0 + double(have % 1000)});
            ThumbData t;
            t.ItemNo = qint32(no);
            t.ThumbSizeX = 210;
            t.ThumbSizeY = 158;
            t.ThumbData = picture;
            if (!db.AddThumbnail(t)
                || !db.AddThumbPos({qint32(no), int(have % 40) * 200, int(have / 40) * 200}))
                qFatal("bench album: %s", qPrintable(db.m_strError));
        }
        db.m_pWorkspace->CommitTrans();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Seconds per file of each benchmark's last run, for the ratios, and the
// machine's load average (1 minute) when it ended.
std::map<std::string, double> g_secondsPerFile;
std::map<std::string, double> g_loadAtEnd;

double LoadAverage()
{
    double load = -1;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

// One round of imports of `files` into a fresh folder, as the program's import
// command runs them: the last group's flush and commit and the log's flush are
// inside the timing. Nanoseconds, or -1 after an error given to `state`.
qint64 ImportRound(benchmark::State& state, const QStringList& files)
{
    Fixture& f = fixture();
    state.PauseTiming();
    QString folderPath;
    FolderData folder = f.freshFolder(&folderPath);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    CImportRun run(g_DesktopManager.m_db);
    for (const QString& file : files) {
        QString source = file;
        QString path = folderPath;
        FolderData target = folder;
        bool created = false;
        if (ImportFile(&g_DesktopManager.m_db, nullptr, nullptr, nullptr, source, path, nullptr, nullptr,
                false, nullptr, &target, &created, &f.root, true, false)
            != IMPORT_DONE) {
            state.SkipWithError("import failed");
            return -1;
        }
    }
    if (!run.Finish()) {
        state.SkipWithError("the run's files or rows could not be kept");
        return -1;
    }
    return clock.nsecsElapsed();
}

// One round of cp of the files into a fresh folder, then sync -d of each copy
// (an fdatasync of each). Nanoseconds, or -1 after an error given to `state`.
qint64 CopySyncRound(benchmark::State& state, const QStringList& files, const QString& target)
{
    state.PauseTiming();
    QDir().mkpath(target);
    QStringList copies;
    for (const QString& file : files)
        copies << target + u'/' + QFileInfo(file).fileName();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), QStringList(files) << target);
    if (!cp.waitForFinished(300000) || cp.exitCode() != 0) {
        state.SkipWithError("cp failed");
        return -1;
    }
    QProcess sync;
    sync.start(QStringLiteral("sync"), QStringList{QStringLiteral("-d")} + copies);
    if (!sync.waitForFinished(300000) || sync.exitCode() != 0) {
        state.SkipWithError("sync failed");
        return -1;
    }
    return clock.nsecsElapsed();
}

void RunImport(benchmark::State& state, const QStringList& files, const char* key)
{
    qint64 ns = 0;
    for (auto _ : state) {
        const qint64 round = ImportRound(state, files);
        if (round < 0)
            return;
        ns += round;
    }
    state.SetItemsProcessed(state.iterations() * files.size());
    g_secondsPerFile[key] = double(ns) / 1e9 / double(state.iterations() * files.size());
    g_loadAtEnd[key] = LoadAverage();
}

void RunBaseline(benchmark::State& state, const QStringList& files, const char* key)
{
    Fixture& f = fixture();
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty()) {
        state.SkipWithError("vipsthumbnail not installed");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    QElapsedTimer clock;
    qint64 ns = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = f.dir.path() + QStringLiteral("/cp%1_%2").arg(QLatin1String(key)).arg(++round);
        QDir().mkpath(target);
        state.ResumeTiming();
        clock.start();
        QProcess cp;
        cp.start(QStringLiteral("cp"), QStringList(files) << target);
        QProcess thumbs;
        thumbs.setProcessEnvironment(env);
        QStringList args{QStringLiteral("--size"), QStringLiteral("210"), QStringLiteral("-o"),
            target + QStringLiteral("/%s_t.png")};
        if (!cp.waitForFinished(300000) || cp.exitCode() != 0) {
            state.SkipWithError("cp failed");
            return;
        }
        thumbs.start(vips, args + files);
        if (!thumbs.waitForFinished(300000) || thumbs.exitCode() != 0) {
            state.SkipWithError("vipsthumbnail failed");
            return;
        }
        ns += clock.nsecsElapsed();
    }
    state.SetItemsProcessed(state.iterations() * files.size());
    g_secondsPerFile[key] = double(ns) / 1e9 / double(state.iterations() * files.size());
    g_loadAtEnd[key] = LoadAverage();
}

// cp of the files into a fresh folder, then an fdatasync of each copy.
void RunCopySync(benchmark::State& state, const QStringList& files, const char* key)
{
    Fixture& f = fixture();
    qint64 ns = 0;
    int round = 0;
    for (auto _ : state) {
        const QString target
            = f.dir.path() + QStringLiteral("/cpsync%1_%2").arg(QLatin1String(key)).arg(++round);
        const qint64 taken = CopySyncRound(state, files, target);
        if (taken < 0)
            return;
        ns += taken;
    }
    state.SetItemsProcessed(state.iterations() * files.size());
    g_secondsPerFile[key] = double(ns) / 1e9 / double(state.iterations() * files.size());
    g_loadAtEnd[key] = LoadAverage();
}

// The import of the EXIF files and cp + sync -d of the same files in
// alternate rounds, the first of them turning from round to round, so that
// both meet the same load of a busy machine and neither always finds the
// files in the page cache first; each side's target folder is made untimed.
void BM_ImportAgainstCpSyncAlternated(benchmark::State& state)
{
    Fixture& f = fixture();
    const QStringList& files = f.withExif;
    QString folderPath;
    FolderData folder;
    QString copyTarget;
    int round = 0;
    bool failed = false;
    benchsupport::Alternate(state, "alternated",
        {[&] {
             CImportRun run(g_DesktopManager.m_db);
             for (const QString& file : files) {
                 QString source = file;
                 QString path = folderPath;
                 FolderData target = folder;
                 bool created = false;
                 if (ImportFile(&g_DesktopManager.m_db, nullptr, nullptr, nullptr, source, path, nullptr,
                         nullptr, false, nullptr, &target, &created, &f.root, true, false)
                     != IMPORT_DONE)
                     return false;
             }
             return run.Finish();
         },
            [&] {
                QProcess cp;
                cp.start(QStringLiteral("cp"), QStringList(files) << copyTarget);
                if (!cp.waitForFinished(300000) || cp.exitCode() != 0)
                    return false;
                QStringList copies;
                for (const QString& file : files)
                    copies << copyTarget + u'/' + QFileInfo(file).fileName();
                QProcess sync;
                sync.start(QStringLiteral("sync"), QStringList{QStringLiteral("-d")} + copies);
                return sync.waitForFinished(300000) && sync.exitCode() == 0;
            }},
        {[&] { folder = f.freshFolder(&folderPath); },
            [&] {
                copyTarget = f.dir.path() + QStringLiteral("/cpsync_alternated_%1").arg(++round);
                failed = !QDir().mkpath(copyTarget) || failed;
            }});
    if (failed)
        state.SkipWithError("the copies' folder could not be made");
}
BENCHMARK(BM_ImportAgainstCpSyncAlternated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// The 640 x 480 files with the album holding `items` items before the first
// round; each round imports them into a folder of their own.
void RunSmallImport(benchmark::State& state, int items, const char* key)
{
    fixture().growAlbumTo(items);
    RunImport(state, fixture().small, key);
}

void BM_ImportSmallJpegsAt100Items(benchmark::State& state)
{
    RunSmallImport(state, 100, "import_small_100");
}
BENCHMARK(BM_ImportSmallJpegsAt100Items)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_CpVipsSmallJpegs(benchmark::State& state)
{
    RunBaseline(state, fixture().small, "base_small");
}
BENCHMARK(BM_CpVipsSmallJpegs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ImportWithExifThumb(benchmark::State& state)
{
    RunImport(state, fixture().withExif, "import_exif");
}
BENCHMARK(BM_ImportWithExifThumb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_CpVipsWithExifThumb(benchmark::State& state)
{
    RunBaseline(state, fixture().withExif, "base_exif");
}
BENCHMARK(BM_CpVipsWithExifThumb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ImportWithoutExif(benchmark::State& state)
{
    RunImport(state, fixture().withoutExif, "import_plain");
}
BENCHMARK(BM_ImportWithoutExif)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_CpVipsWithoutExif(benchmark::State& state)
{
    RunBaseline(state, fixture().withoutExif, "base_plain");
}
BENCHMARK(BM_CpVipsWithoutExif)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ImportJfifThenExifThumb(benchmark::State& state)
{
    RunImport(state, fixture().jfifThenExif, "import_jfif_exif");
}
BENCHMARK(BM_ImportJfifThenExifThumb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_CpSyncWithExifThumb(benchmark::State& state)
{
    RunCopySync(state, fixture().withExif, "cpsync_exif");
}
BENCHMARK(BM_CpSyncWithExifThumb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Last: the album grows to 10,000 items here and stays so.
void BM_ImportSmallJpegsAt10000Items(benchmark::State& state)
{
    RunSmallImport(state, 10000, "import_small_10000");
}
BENCHMARK(BM_ImportSmallJpegsAt10000Items)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void PrintRatio(const char* label, const char* import, const char* base, const char* reference)
{
    const auto i = g_secondsPerFile.find(import);
    const auto b = g_secondsPerFile.find(base);
    if (i == g_secondsPerFile.end() || b == g_secondsPerFile.end() || b->second <= 0)
        return;
    std::printf("%s: import %.2f ms/file (load %.1f), %s %.2f ms/file (load %.1f), ratio of times %.2f\n",
        label, i->second * 1e3, g_loadAtEnd[import], reference, b->second * 1e3, g_loadAtEnd[base],
        i->second / b->second);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "JST-9");
    qputenv("MAGICK_THREAD_LIMIT", "1");
    qputenv("OMP_NUM_THREADS", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* vips = "cp + vipsthumbnail";
    const char* sync = "cp + sync -d";
    PrintRatio("4000 x 3000 with EXIF thumbnails", "import_exif", "base_exif", vips);
    PrintRatio("4000 x 3000 without EXIF thumbnails", "import_plain", "base_plain", vips);
    PrintRatio("4000 x 3000 with EXIF thumbnails, EXIF first", "import_exif", "cpsync_exif", sync);
    PrintRatio("4000 x 3000 with EXIF thumbnails, JFIF first", "import_jfif_exif", "cpsync_exif", sync);
    benchsupport::PrintAlternatedRatio(
        "camera JPEGs with EXIF thumbnails, per file: import / cp + sync -d", "alternated", 0, 1, kFiles);
    PrintRatio("640 x 480 at 100 items", "import_small_100", "base_small", vips);
    PrintRatio("640 x 480 at 10,000 items", "import_small_10000", "base_small", vips);
    (void)g_DesktopManager.m_db.CloseDatabase(); // the process ends here
    g_DesktopManager.FreeDesktopEntries();
    return 0;
}
