// The HTML gallery: 100 pictures of 4000 x 3000 pixels (JPEG files of an album)
// made into a gallery with index pictures of 160 and gallery pictures of 480
// pixels on the long side, pages included, against what a user would otherwise
// run for the same pictures: vipsthumbnail --size 160 and --size 480 over the
// same files. Both run in the same loop; the figures and their ratio are
// reported.
#include "output/gallery/htmlgallerywriter.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// An album with 100 large pictures in its top folder, open as the current one.
struct GalleryFixture : benchsupport::PictureAlbum {
    HtmlAlbumItems items;

    GalleryFixture()
        : PictureAlbum(100, Pattern::Textured, 3)
    {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            items.paths << paths[i];
            items.types.push_back(IT_PICTURE);
            items.itemNos.push_back(itemNos[size_t(i)]);
            items.dates << QStringLiteral("2024/05/06");
            items.creators << QString();
            items.comments << QStringLiteral("写真 %1").arg(i);
        }
    }
};

GalleryFixture& TheFixture()
{
    static GalleryFixture f;
    return f;
}

bool RunReference(const QStringList& files, const QString& work)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    for (const char* size : {"160", "480"}) {
        QProcess p;
        p.start(QStringLiteral("vipsthumbnail"),
            QStringList{QStringLiteral("--size"), QString::fromLatin1(size), QStringLiteral("-o"),
                work + QStringLiteral("/%s_") + QString::fromLatin1(size) + QStringLiteral(".jpg")}
                + files);
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return false;
    }
    return true;
}

qint64 FolderBytes(const QString& folder, const QString& pattern)
{
    qint64 total = 0;
    for (const QFileInfo& fi : QDir(folder).entryInfoList({pattern}, QDir::Files))
        total += fi.size();
    return total;
}

void BM_HtmlGallery(benchmark::State& state)
{
    GalleryFixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError("album not made");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail")).isEmpty()) {
        state.SkipWithError("vipsthumbnail is missing (scripts/install-deps)");
        return;
    }
    HtmlGallerySettings settings; // 160 and 480, annotations on (none stored)
    const QString top = f.dir.path() + QStringLiteral("/out/index.html");
    QDir().mkpath(f.dir.path() + QStringLiteral("/out"));
    const QString work = f.dir.path() + QStringLiteral("/reference");
    qint64 project = 0, reference = 0;
    for (auto _ : state) {
        // The folder of the last round is emptied without a question here.
        QDir(GalleryFolderOf(top)).removeRecursively();
        QElapsedTimer t;
        t.start();
        if (WriteHtmlGallery(settings, f.items, top) != GalleryWriteResult::Written) {
            state.SkipWithError("the gallery failed");
            return;
        }
        project += t.nsecsElapsed();
        t.restart();
        if (!RunReference(f.items.paths, work)) {
            state.SkipWithError("the reference failed");
            return;
        }
        reference += t.nsecsElapsed();
    }
    const double n = double(state.iterations());
    state.counters["project_ms"] = double(project) / n / 1e6;
    state.counters["reference_ms"] = double(reference) / n / 1e6;
    state.counters["ratio"] = reference ? double(project) / double(reference) : 0.0;
    state.counters["project_MB"] = double(FolderBytes(GalleryFolderOf(top), QStringLiteral("*.jpg"))) / 1e6;
    state.counters["reference_MB"] = double(FolderBytes(work, QStringLiteral("*.jpg"))) / 1e6;
}
BENCHMARK(BM_HtmlGallery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
