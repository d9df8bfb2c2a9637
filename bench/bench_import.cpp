// Import of camera-sized JPEGs (4000 x 3000) into one album folder: 40 that carry
// an EXIF thumbnail (copied unchanged, thumbnail from the EXIF block) and 40 that
// carry none (decoded for their thumbnail). Each is set against the plain work of
// the same files: cp into a folder plus vipsthumbnail of them (one thread). The
// ratio (import time / baseline time) is printed at the end.
#include "pipeline/import/importfile.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <map>

namespace {

constexpr int kFiles = 40;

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
    QStringList withExif, withoutExif;
    QString album, dbPath;
    int albumNo = 0;
    FolderData root;
    int folderSerial = 0;

    Fixture()
    {
        QImage img(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb((x * 255) / 3999, (y * 255) / 2999, ((x ^ y) & 0xFF));
        }
        QDir().mkpath(dir.path() + QStringLiteral("/exif"));
        QDir().mkpath(dir.path() + QStringLiteral("/plain"));
        for (int i = 0; i < kFiles * 2; ++i) {
            QPainter p(&img);
            p.fillRect(100 + i * 40, 200, 800, 600, QColor(20 * i % 256, 90, 200));
            p.end();
            QByteArray jpeg = EncodeJpeg(img, 90);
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
            } else {
                withoutExif << path;
            }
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
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, albumNo, false);
        if (!g_DesktopManager.m_db.OpenDatabase(
                QStringLiteral("host:bench"), LocalDBPath(QStringLiteral("Local001.mdb")), dbPath, false))
            qFatal("bench album: %s", qPrintable(g_DesktopManager.m_db.m_strError));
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
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Seconds per file of each benchmark's last run, for the ratios.
std::map<std::string, double> g_secondsPerFile;

void RunImport(benchmark::State& state, const QStringList& files, const char* key)
{
    Fixture& f = fixture();
    QElapsedTimer clock;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString folderPath;
        FolderData folder = f.freshFolder(&folderPath);
        state.ResumeTiming();
        clock.start();
        for (const QString& file : files) {
            QString source = file;
            QString path = folderPath;
            FolderData target = folder;
            bool created = false;
            if (ImportFile(&g_DesktopManager.m_db, nullptr, nullptr, nullptr, source, path, nullptr, nullptr,
                    false, nullptr, &target, &created, &f.root, true, false)
                != IMPORT_DONE) {
                state.SkipWithError("import failed");
                return;
            }
        }
        ns += clock.nsecsElapsed();
    }
    state.SetItemsProcessed(state.iterations() * files.size());
    g_secondsPerFile[key] = double(ns) / 1e9 / double(state.iterations() * files.size());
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
}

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

void PrintRatio(const char* label, const char* import, const char* base)
{
    const auto i = g_secondsPerFile.find(import);
    const auto b = g_secondsPerFile.find(base);
    if (i == g_secondsPerFile.end() || b == g_secondsPerFile.end() || b->second <= 0)
        return;
    std::printf("%s: import %.1f files/s, cp + vipsthumbnail %.1f files/s, ratio of times %.2f\n", label,
        1.0 / i->second, 1.0 / b->second, i->second / b->second);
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
    PrintRatio("with EXIF thumbnails", "import_exif", "base_exif");
    PrintRatio("without EXIF thumbnails", "import_plain", "base_plain");
    (void)g_DesktopManager.m_db.CloseDatabase(); // the process ends here
    g_DesktopManager.FreeDesktopEntries();
    return 0;
}
