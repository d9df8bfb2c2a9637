// The correction dialogs on large pictures: one slider released in the manual
// dialog and one effect chosen, each from the release or click to the after
// pane repainted, on a 6000 x 4000 picture, against the engine's operation
// alone on a copy of the same picture; and the automatic colour run over 20
// generated 4000 x 3000 JPEGs of an album (each written back with its first
// version kept and its side data brought up to date), per file, against
// Magick++ reading, normalising and writing the same files. The ratios are
// printed at the end. Last, the overwrite save of a 6000 x 4000 camera JPEG
// (load, first version kept, write, side data) against Magick++ reading and
// writing it.
#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgretouchmanual.h"
#include "correction/engine/correctionengine.h"
#include "correction/panels/effectpanel.h"
#include "correction/panels/manualpanel.h"
#include "correction/runs/autocorrectrun.h"
#include "correction/save/correctedsave.h"
#include "platform/imaging/leadex.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <Magick++.h>
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSlider>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Milliseconds per iteration, or per file for the two album runs, under the key each benchmark
// chooses. The same string has to appear in main's ratio calls: a key that was never written, as
// when a filter leaves a benchmark out, drops its ratio line.
std::map<std::string, double> g_ms;

// Draws a smooth gradient with a fine texture on top, with no random source, so equal sizes give
// equal pixels on every run.
QImage Photo(int w, int h)
{
    QImage out(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The texture t lies between 0 and 15. At x = 0, y = 1 of a 6000 x 4000 picture it is
            // 13 and base is 40, so the pixel is red 78, green 53, blue 33. Red stays 25 above
            // green and green 20 above blue, which gives the whole picture a warm cast.
            const int t = ((x * 7 + y * 13) ^ (x >> 3)) & 15;
            const int base = 40 + (x * 140 / w) + (y * 30 / h);
            line[x * 3] = uchar(std::min(255, base + 25 + t));
            line[x * 3 + 1] = uchar(std::min(255, base + t));
            line[x * 3 + 2] = uchar(std::max(0, base - 20 + t));
        }
    }
    return out;
}

const QImage& Big()
{
    // Built by the first caller and kept until the program ends. The benchmarks reach it in their
    // setup, ahead of the loop, so drawing the picture is never timed.
    static const QImage img = Photo(6000, 4000);
    return img;
}

// Stands in for the window that opens the dialog: it owns the two pictures and the settings handed
// to the constructor. Declare it before the dialog, as both users do, so that it is destroyed
// after it. Mode 0 goes with the manual panel, mode 1 with the effect panel.
struct Parent {
    CLeadEx before, after;
    RetouchSettings settings;
    Parent(int mode)
    {
        (void)before.SetImage24(Big(), 0, 0);
        after.SetPictureHandle(before.PictureHandle());
        settings.mode = mode;
    }
};

void Record(benchmark::State& state, const char* key, double seconds)
{
    // Call it once, after the loop, with the summed seconds: 0.9 s over 3 iterations is stored as
    // 300 ms.
    g_ms[key] = seconds * 1e3 / double(state.iterations());
}

void BM_SliderRelease(benchmark::State& state)
{
    Parent parent(0);
    CDlgRetouchManual dlg(parent.settings, parent.before, parent.after, nullptr);
    dlg.OnInitDialog();
    dlg.show();
    QSlider* slider = dlg.Manual().Slider(CManualPanel::Brightness);
    double total = 0;
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // QSlider signals only a changed value, so the position has to differ from the last one.
        // Step is raised before the test, so three rounds set 120, 110, 120.
        slider->setValue(++step % 2 ? 120 : 110); // a release at a new position
        // repaint() paints before it returns, whereas update() would only queue the work and let
        // the timer stop too early.
        dlg.Pair().After().View().GetWindow()->repaint();
        total += t.nsecsElapsed() / 1e9;
    }
    Record(state, "slider", total);
}
BENCHMARK(BM_SliderRelease)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ManualAdjustmentsAlone(benchmark::State& state)
{
    CLeadEx source;
    (void)source.SetImage24(Big(), 0, 0);
    double total = 0;
    int step = 0;
    for (auto _ : state) {
        CLeadEx copy;
        QElapsedTimer t;
        t.start();
        // Taking over the picture is inside the timed part; constructing and destroying the
        // control is not, as the total is added before copy goes out of scope.
        copy.SetPictureHandle(source.PictureHandle());
        ApplyManualAdjustments(&copy, ManualValues{.brightness = ++step % 2 ? 200 : 100}, 6000);
        total += t.nsecsElapsed() / 1e9;
    }
    Record(state, "manualAlone", total);
}
BENCHMARK(BM_ManualAdjustmentsAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_EffectChange(benchmark::State& state)
{
    Parent parent(1);
    CDlgRetouchManual dlg(parent.settings, parent.before, parent.after, nullptr);
    dlg.OnInitDialog();
    dlg.show();
    double total = 0;
    int step = 0;
    for (auto _ : state) {
        // The button is looked up before the timer starts. Effects 4 and 3 take turns, so no click
        // repeats the choice before it, and BM_EffectAlone applies the same two in the same order.
        QAbstractButton* button = dlg.Effects().EffectButton(++step % 2 ? 4 : 3);
        QElapsedTimer t;
        t.start();
        button->click();
        dlg.Pair().After().View().GetWindow()->repaint();
        total += t.nsecsElapsed() / 1e9;
    }
    Record(state, "effect", total);
}
BENCHMARK(BM_EffectChange)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_EffectAlone(benchmark::State& state)
{
    CLeadEx source;
    (void)source.SetImage24(Big(), 0, 0);
    double total = 0;
    int step = 0;
    for (auto _ : state) {
        CLeadEx copy;
        QElapsedTimer t;
        t.start();
        copy.SetPictureHandle(source.PictureHandle());
        ApplyEffect(&copy, ++step % 2 ? 4 : 3, {5, 6000});
        total += t.nsecsElapsed() / 1e9;
    }
    Record(state, "effectAlone", total);
}
BENCHMARK(BM_EffectAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// An album of 20 generated camera-sized JPEGs, made once.
struct Album {
    // Deletes the directory and all its contents when the static album is destroyed at exit. main
    // closes the database before that, while its files still exist.
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/orrinda-bench-XXXXXX")};
    std::vector<ItemData> items;
    QStringList files;
    QByteArray jpeg;
    // One 6000 x 4000 camera-sized JPEG for the overwrite.
    ItemData big;
    QString bigFile;
    QByteArray bigJpeg;
    // Becomes true only on the constructor's last line. Any early return leaves it false, and each
    // album benchmark then skips itself; the setup is not tried again.
    bool ok = false;
    Album()
    {
        g_UserDataDir = root.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        const QString dbPath = root.path() + QStringLiteral("/QF_desktop.mdb");
        // A nonzero result counts as failure here and for LookupFolder below, while OpenDatabase
        // and AddItem report failure with false.
        if (CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")))
            return;
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        // Desktop numbers are one higher than the value returned: a result of 0 makes this desktop
        // 1. The same number selects the current desktop and looks up its root folder.
        const int no = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, no, false);
        if (!g_DesktopManager.m_db.OpenDatabase(
                QStringLiteral("bench:user"), LocalDBPath(QStringLiteral("Local001.mdb")), dbPath, false))
            return;
        FolderData rootFolder;
        rootFolder.Desktop = true;
        rootFolder.Kind = NK_LOCAL_ALBUM;
        rootFolder.DesktopNo = no;
        if (g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, rootFolder, false))
            return;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // Encoded once into memory; Reset writes these same bytes to all 20 files. Until its first
        // call the items exist in the database without files.
        Photo(4000, 3000).save(&buffer, "JPEG", 90);
        for (int i = 0; i < 20; ++i) {
            ItemData item;
            item.Title = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = rootFolder.FolderNo;
            item.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
            if (!g_DesktopManager.m_db.AddItem(item))
                return;
            items.push_back(item);
            // AutoCorrectItems receives only the items, so the paths Reset fills must agree with
            // Title and Ext: p00.jpg to p19.jpg, next to the desktop database.
            files << root.path() + u'/' + item.Title + QStringLiteral(".jpg");
        }
        QBuffer bigBuffer(&bigJpeg);
        bigBuffer.open(QIODevice::WriteOnly);
        Big().save(&bigBuffer, "JPEG", 92);
        big.Title = QStringLiteral("camera");
        big.Ext = QStringLiteral("jpg");
        big.ItemType = IT_PICTURE;
        big.FolderNo = rootFolder.FolderNo;
        big.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
        if (!g_DesktopManager.m_db.AddItem(big))
            return;
        bigFile = root.path() + QStringLiteral("/camera.jpg");
        ok = true;
    }
    // Every file as generated, and no kept first versions.
    void Reset()
    {
        for (const QString& f : files) {
            QFile out(f);
            if (out.open(QIODevice::WriteOnly))
                out.write(jpeg);
        }
        QFile out(bigFile);
        if (out.open(QIODevice::WriteOnly))
            out.write(bigJpeg);
        // With this folder gone, every iteration has to keep the first version again, so the
        // rounds do equal work.
        QDir(root.path() + QStringLiteral("/QF_desktop.mdb.Original")).removeRecursively();
    }
};

Album& album()
{
    // Built at the first call, so a run filtered to the dialog benchmarks never pays for it. That
    // call comes from a benchmark, after main has set up Qt and the program directory.
    static Album a;
    return a;
}

void BM_AutoCorrectRun(benchmark::State& state)
{
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        // This pauses only the library's clock. The separate timer starts after Reset, so both
        // figures leave out restoring the files.
        state.PauseTiming();
        a.Reset();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const AutoCorrectOutcome out = AutoCorrectItems(a.items, 0, nullptr);
        total += t.nsecsElapsed() / 1e9;
        if (out.saved.size() != a.items.size())
            state.SkipWithError("a picture was not written");
    }
    // Divided by the number of files as well, which Record does not do: 20 s for one pass over 20
    // pictures gives 1000 ms.
    g_ms["run"] = total * 1e3 / double(state.iterations()) / double(a.items.size());
}
BENCHMARK(BM_AutoCorrectRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_MagickNormalizeFiles(benchmark::State& state)
{
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a.Reset();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        for (const QString& f : a.files) {
            // The constructor reads the file, so reading, normalising and writing all fall within
            // the timed part.
            Magick::Image image(f.toStdString());
            image.normalize();
            image.quality(90);
            image.write(f.toStdString());
        }
        total += t.nsecsElapsed() / 1e9;
    }
    g_ms["magickRun"] = total * 1e3 / double(state.iterations()) / double(a.files.size());
}
BENCHMARK(BM_MagickNormalizeFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_OverwriteSave(benchmark::State& state)
{
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a.Reset();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        CLeadEx picture;
        (void)picture.LoadImageGuarded(a.bigFile, 0, 1, 1, 1);
        const SaveOutcome out
            = SaveCorrectedPicture(&picture, a.big.ItemNo, SaveAsRequest(), CorrectionWording::Retouch());
        total += t.nsecsElapsed() / 1e9;
        if (out.result != SAVE_DONE)
            state.SkipWithError("the save failed");
    }
    Record(state, "overwrite", total);
}
BENCHMARK(BM_OverwriteSave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MagickReadWrite(benchmark::State& state)
{
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a.Reset();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        Magick::Image image(a.bigFile.toStdString());
        // The same quality the camera JPEG was generated with.
        image.quality(92);
        image.write(a.bigFile.toStdString());
        total += t.nsecsElapsed() / 1e9;
    }
    Record(state, "magickReadWrite", total);
}
BENCHMARK(BM_MagickReadWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin. With "offscreen"
    // the dialogs show and paint without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // applicationDirPath() needs the application object, so this follows it. The sources are
    // expected in src beside the executable's directory, and the value ends in a slash.
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    Magick::InitializeMagick(*argv);
    // Removes the library's own flags from argv; whatever remains is reported as unrecognised and
    // ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](const char* what, const char* a, const char* b) {
        // count() is asked first because operator[] would insert a zero for a missing key. With
        // 450 ms and 300 ms the line ends in 1.50: above 1, the first of the two took longer.
        if (g_ms.count(a) && g_ms.count(b) && g_ms[b] > 0)
            std::printf("%s: %.1f ms / %.1f ms = %.2f\n", what, g_ms[a], g_ms[b], g_ms[a] / g_ms[b]);
    };
    ratio("slider release to repainted pane, 6000 x 4000: manual dialog / ApplyManualAdjustments alone",
        "slider", "manualAlone");
    ratio("effect change to repainted pane, 6000 x 4000: effect dialog / the effect alone", "effect",
        "effectAlone");
    ratio("automatic colour run per 4000 x 3000 JPEG: AutoCorrectItems / Magick++ read + normalize + write",
        "run", "magickRun");
    ratio("overwrite save of a 6000 x 4000 JPEG: load + SaveCorrectedPicture / Magick++ read + write",
        "overwrite", "magickReadWrite");
    (void)g_DesktopManager.m_db.CloseDatabase(); // the end of the run
    return 0;
}
