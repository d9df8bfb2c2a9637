// Saving the viewer's edits of a 6000 x 4000 (24-megapixel) camera JPEG with
// EXIF data: SaveEdits from the edited canvas to the album brought up to date
// (first version kept, EXIF fields, the write, the EXIF side file, the
// thumbnail), against Magick++ reading and writing the same file plus a copy
// of it; and the re-save of the same picture encrypted, against
// EncryptImageFile alone on the file. The ratios are printed at the end.
#include "browser/context/itembrowser.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/import/importfile.h"
#include "platform/imaging/leadex.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "viewer/window/viewerwnd.h"

#include <Magick++.h>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <map>
#include <string>

namespace {

// Mean wall-clock milliseconds per iteration, under the key each benchmark hands to Record. A key
// is missing when its benchmark was filtered out or left before Record, so main looks for a key
// before using it.
std::map<std::string, double> g_ms;
// The imported file is encrypted with this password and later opened in the viewer with it, so
// both uses must stay the same.
const QString kPassword = QStringLiteral("bench-pw");

// Draws the same picture on each run, so timings compare between runs. It is a diagonal gradient
// with a fine texture on top: base runs from 40 to at most 40 + 139 + 29 = 208 and t from 0 to 15,
// so red peaks at 248 and blue never falls below 20, and the clamps are not reached.
QImage Photo(int w, int h)
{
    QImage out(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The mask keeps the texture within 0 to 15: at x = 8, y = 0 it is (56 ^ 1) & 15 = 9.
            const int t = ((x * 7 + y * 13) ^ (x >> 3)) & 15;
            const int base = 40 + (x * 140 / w) + (y * 30 / h);
            line[x * 3] = uchar(std::min(255, base + 25 + t));
            line[x * 3 + 1] = uchar(std::min(255, base + t));
            line[x * 3 + 2] = uchar(std::max(0, base - 20 + t));
        }
    }
    return out;
}

// A short write counts as failure, and opening for writing truncates what was there.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An unreadable file and an empty one both give an empty array; Album takes either as a failed
// setup.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An album with the camera picture imported twice: once in the clear, once
// encrypted in place.
struct Album {
    QTemporaryDir root;
    QString dbPath;
    ItemData plain, encrypted;
    QString plainFile, encryptedFile;
    // The imported files' contents, the encrypted one in its encrypted form, from which Reset
    // restores the disk.
    QByteArray plainBytes, encryptedBytes;
    // Set only by the constructor's last statement, so an early return leaves it false and the
    // benchmarks skip themselves.
    bool ok = false;

    Album()
    {
        g_UserDataDir = root.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        dbPath = root.path() + QStringLiteral("/QF_desktop.mdb");
        // The return conventions differ in this setup: CreateDesktopDB, LookupFolder and
        // EncryptImageFile report success as zero, OpenDatabase and UpdateItem as true.
        if (CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")))
            return;
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        const int no = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, no, false);
        CdbDatabase& db = g_DesktopManager.m_db;
        if (!db.OpenDatabase(
                QStringLiteral("bench:user"), LocalDBPath(QStringLiteral("Local001.mdb")), dbPath, false))
            return;
        FolderData rootFolder;
        rootFolder.Desktop = true;
        rootFolder.Kind = NK_LOCAL_ALBUM;
        rootFolder.DesktopNo = no;
        if (g_DesktopManager.LookupFolder(&db, rootFolder, false))
            return;
        MainFrame().Settings().KankyoImageAutoCmp.fill(0);
        const QString sources = root.path() + QStringLiteral("/sources");
        QDir().mkpath(sources);
        if (!Photo(6000, 4000).save(sources + QStringLiteral("/camera.jpg"), "JPEG", 92))
            return;
        try {
            auto img = Exiv2::ImageFactory::open((sources + QStringLiteral("/camera.jpg")).toStdString());
            // Reading first keeps the file's other metadata in memory; writeMetadata would
            // otherwise drop it. Only the EXIF block is replaced.
            img->readMetadata();
            Exiv2::ExifData exif;
            exif["Exif.Image.Make"] = "Tavrenco";
            exif["Exif.Image.Model"] = "TX-1";
            exif["Exif.Photo.DateTimeOriginal"] = "2005:03:15 10:20:30";
            exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
            // Rationals are numerator and denominator: 28/10 is f/2.8, and 1/250 above is the
            // exposure in seconds.
            exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
            img->setExifData(exif);
            img->writeMetadata();
        } catch (...) {
            return;
        }
        // Copied only after the EXIF fields are written, so both imports start from identical
        // bytes.
        if (!QFile::copy(sources + QStringLiteral("/camera.jpg"), sources + QStringLiteral("/secret.jpg")))
            return;
        // The first letter of the name decides where the imported item goes: camera.jpg fills
        // plain, secret.jpg fills encrypted.
        for (const char* name : {"camera.jpg", "secret.jpg"}) {
            QString source = sources + u'/' + QString::fromLatin1(name);
            QString folderPath = root.path() + u'/';
            FolderData folder = rootFolder;
            ItemData item;
            ThumbData thumb;
            bool created = false;
            if (ImportFile(&db, nullptr, &item, &thumb, source, folderPath, nullptr, nullptr, false, nullptr,
                    &folder, &created, &rootFolder, true, false)
                != IMPORT_DONE)
                return;
            (name[0] == 'c' ? plain : encrypted) = item;
        }
        plainFile = root.path() + u'/' + plain.Title + u'.' + plain.Ext;
        encryptedFile = root.path() + u'/' + encrypted.Title + u'.' + encrypted.Ext;
        const QString enc = encryptedFile + QStringLiteral(".enc");
        // The encrypted copy takes the place of the imported file. QFile::rename does not
        // overwrite, so the clear file has to be removed first; the chain stops at the first step
        // that fails.
        if (EncryptImageFile(encryptedFile, enc, kPassword, false, false) != 0
            || !QFile::remove(encryptedFile) || !QFile::rename(enc, encryptedFile))
            return;
        // The item and its database row are made to agree with the file just encrypted. OpenEdited
        // later passes this ItemType to the viewer.
        encrypted.ExtFlag |= 0x1;
        encrypted.ItemType = IT_ENCRYPTED_PICTURE;
        if (!db.UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, encrypted))
            return;
        plainBytes = ReadFile(plainFile);
        encryptedBytes = ReadFile(encryptedFile);
        ok = !plainBytes.isEmpty() && !encryptedBytes.isEmpty();
    }
    // The files as imported, and no kept first versions.
    void Reset()
    {
        (void)WriteFile(plainFile, plainBytes);
        (void)WriteFile(encryptedFile, encryptedBytes);
        // SaveEditsOf takes a kept first version as proof that a save happened, so one left from
        // an earlier iteration would hide a save that did nothing.
        QDir(OriginalFolderOf(dbPath)).removeRecursively();
    }
};

// Built on the first call, before the caller's timed loop, and shared by the four benchmarks. A
// failed setup is not tried again.
Album& album()
{
    static Album a;
    return a;
}

void Record(benchmark::State& state, const char* key, double seconds)
{
    // For example, 1.5 s over 3 iterations is stored as 500 ms. Running the same benchmark again
    // overwrites the figure.
    g_ms[key] = seconds * 1e3 / double(state.iterations());
}

// Opens the item in the editor and edits its picture, outside the timing.
void OpenEdited(CViewerWnd& viewer, const ItemData& item, const QString& folder, const QString& password)
{
    ItemEntry entry;
    entry.Item = item;
    viewer.SetViewerMode(1);
    viewer.LoadSettings();
    viewer.OpenItem(entry, folder, password, item.ItemType);
    (void)viewer.Canvas()->Picture().InvertColors();
    // The inversion goes straight to the picture object, so the canvas is marked as modified by
    // hand.
    viewer.Canvas()->m_bModified = true;
}

// Common body of the clear and the encrypted save; the flag picks the item and its password. One
// viewer serves all iterations, but each of them restores the files and opens the picture afresh.
void SaveEditsOf(benchmark::State& state, bool encrypted, const char* key)
{
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    MainFrame().Settings().KankyoViewerConfirm = 0;
    MainFrame().Settings().KankyoEditOriginal = 1;
    CListItemBrowser browser(g_ItemArray);
    CViewerWnd viewer(browser);
    viewer.resize(1000, 700);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a.Reset();
        OpenEdited(viewer, encrypted ? a.encrypted : a.plain, a.root.path() + u'/',
            encrypted ? kPassword : QString());
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        viewer.SaveEdits();
        // Taken before the check below, so the lookup of the kept file stays out of the printed
        // ratio, though the framework's own timer still runs over it.
        total += t.nsecsElapsed() / 1e9;
        QString kept;
        if (!FindOriginalFile((encrypted ? a.encrypted : a.plain).ItemNo, &kept))
            state.SkipWithError("nothing was saved");
    }
    Record(state, key, total);
}

void BM_SaveEdits(benchmark::State& state)
{
    SaveEditsOf(state, false, "save");
}
// The count is fixed instead of being chosen by the framework, and real time also counts waiting
// and work on other threads.
BENCHMARK(BM_SaveEdits)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MagickReadWriteCopy(benchmark::State& state)
{
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    const QString copy = a.root.path() + QStringLiteral("/copy.jpg");
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The timed write below overwrites plainFile, so without this the next iteration would
        // read an already recompressed picture.
        a.Reset();
        // QFile::copy refuses an existing target, so a leftover copy would turn the timed copy
        // into a quick failure.
        QFile::remove(copy);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        (void)QFile::copy(a.plainFile, copy);
        Magick::Image image(a.plainFile.toStdString());
        // The same quality the source JPEG was saved with.
        image.quality(92);
        image.write(a.plainFile.toStdString());
        total += t.nsecsElapsed() / 1e9;
    }
    Record(state, "magick", total);
}
BENCHMARK(BM_MagickReadWriteCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SaveEditsEncrypted(benchmark::State& state)
{
    SaveEditsOf(state, true, "encryptedSave");
}
BENCHMARK(BM_SaveEditsEncrypted)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_EncryptImageFileAlone(benchmark::State& state)
{
    // The input is the clear file, with the same password and flags as in the album's setup; it
    // gives the encrypted save its baseline.
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    const QString target = a.root.path() + QStringLiteral("/alone.enc");
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a.Reset();
        // Each iteration starts without a target file, and removing the old one is not timed.
        QFile::remove(target);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const int result = EncryptImageFile(a.plainFile, target, kPassword, false, false);
        total += t.nsecsElapsed() / 1e9;
        if (result != 0)
            state.SkipWithError("the encryption failed");
    }
    Record(state, "encryptAlone", total);
}
BENCHMARK(BM_EncryptImageFileAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; offscreen lets
    // the viewer widget exist without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Ends in a slash: a program in build/bench gets build/src/.
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    // Has to run before the first Magick::Image is made.
    Magick::InitializeMagick(*argv);
    benchmark::Initialize(&argc, argv);
    // Initialize takes its own flags out of argv, so what is left is unknown and ends the run
    // before the album is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Prints nothing unless both figures exist, as in a filtered run, and the divisor is above
    // zero. With 900 ms and 300 ms it prints 3.00. The keys below must match those given to
    // Record.
    auto ratio = [](const char* what, const char* a, const char* b) {
        if (g_ms.count(a) && g_ms.count(b) && g_ms[b] > 0)
            std::printf("%s: %.1f ms / %.1f ms = %.2f\n", what, g_ms[a], g_ms[b], g_ms[a] / g_ms[b]);
    };
    ratio(
        "SaveEdits of an edited 6000 x 4000 camera JPEG / Magick++ read + write + a copy", "save", "magick");
    ratio(
        "SaveEdits of the same picture encrypted / EncryptImageFile alone", "encryptedSave", "encryptAlone");
    (void)g_DesktopManager.m_db.CloseDatabase(); // the end of the run
    return 0;
}
