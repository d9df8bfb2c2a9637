/*
 * Builds a small album out of generated material, so that no outside pictures are needed.
 * MakeDemoAlbum first writes the source files: drawn scenes with shooting dates, a three-page TIFF
 * and, if ffmpeg works, a video. It then creates and registers an album database, opens it,
 * imports the files in list order and joins the scan's pages into one stack. The later steps all
 * work on the album open in g_DesktopManager, so their order is fixed. The first failure ends the
 * run with a reason, and what was made up to then stays.
 */
#include "app/demoalbum.h"

#include "pipeline/import/importfile.h"
#include "platform/text/cp932.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"

#include <Magick++.h>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <vector>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

// Every measure comes from w and h: at 1200 x 900 the disc has its centre at (800, 300) and a
// radius of 150, the ground starts at y = 675 and the label is 90 pixels high. The added hues wrap
// at 360, so hue 330 gives 10 for the lower sky, 150 for the disc and 60 for the ground. The hue
// passed in is used unwrapped and must lie in 0 to 359.
QImage Scene(int w, int h, int hue, const QString& label)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 160, 140));
    p.fillRect(img.rect(), sky);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 120, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(w * 2 / 3, h / 3), h / 6, h / 6);
    p.setBrush(QColor::fromHsv((hue + 90) % 360, 140, 110));
    p.drawRect(0, h * 3 / 4, w, h / 4);
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(h / 10);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(img.rect().adjusted(0, 0, 0, -h / 10), Qt::AlignHCenter | Qt::AlignBottom, label);
    return img;
}

// The date has to be in Exif's own form, "YYYY:MM:DD HH:MM:SS", with colons in the day part too.
// Exiv2 reports its errors as exceptions derived from std::exception, which become a plain false
// here.
bool SetShootingDate(const QString& path, const char* date)
{
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        // Read first, so that the write below keeps the metadata the file already has.
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Tavrenco";
        exif["Exif.Image.Model"] = "TX-1";
        exif["Exif.Photo.DateTimeOriginal"] = date;
        exif["Exif.Photo.DateTimeDigitized"] = date;
        image->setExifData(exif);
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Returns true when the whole album is made. The error pointer must not be null; it is written
// only on failure.
bool MakeDemoAlbum(const QString& folder, QString* error)
{
    auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };
    // The sources lie beside the album, not in it: "/tmp/demo" gives "/tmp/demo-sources". The
    // folder must come without a trailing slash, or the sources would land inside the album.
    const QString sources = folder + QStringLiteral("-sources");
    if (!QDir().mkpath(folder) || !QDir().mkpath(sources))
        return fail(QStringLiteral("cannot make the folders"));

    QStringList files;
    const struct {
        const char* name;
        int hue;
        const char* date;
    } pictures[]{{"海辺の朝", 200, "2006:07:21 06:42:10"}, {"夏祭り", 20, "2006:08:05 19:30:00"},
        {"紅葉の山道", 30, "2006:11:12 13:05:44"}, {"雪の公園", 210, "2007:01:20 10:15:02"},
        {"桜並木", 330, "2007:04:03 12:00:00"}, {"Harbour", 190, "2007:05:18 17:45:31"}};
    for (const auto& p : pictures) {
        const QString path = sources + u'/' + QString::fromUtf8(p.name) + QStringLiteral(".jpg");
        // The date can only be written into a file that exists, so it follows the save; a failure
        // of either ends the run.
        if (!Scene(1200, 900, p.hue, QString::fromUtf8(p.name)).save(path, "JPEG", 88)
            || !SetShootingDate(path, p.date))
            return fail(QStringLiteral("cannot write ") + path);
        files << path;
    }
    // A scan of three pages, as one multi-page TIFF.
    const QString tiff = sources + QStringLiteral("/書類スキャン.tif");
    try {
        std::vector<Magick::Image> pages;
        for (int i = 0; i < 3; ++i) {
            // Magick++ reads the pixels as one block of 3 bytes each without gaps, while QImage
            // pads its rows to a multiple of 4 bytes. A width of 620 gives 1860 bytes, which needs
            // no padding; 621 would give 1863, padded to 1864, and the picture would slant.
            const QImage page = Scene(620, 877, 50 + i * 40, QStringLiteral("%1 ページ").arg(i + 1))
                                    .convertToFormat(QImage::Format_RGB888);
            pages.emplace_back(
                size_t(page.width()), size_t(page.height()), "RGB", Magick::CharPixel, page.constBits());
        }
        Magick::writeImages(pages.begin(), pages.end(), QFile::encodeName(tiff).toStdString());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    files << tiff;
    // A short video, when ffmpeg is there.
    const QString video = sources + QStringLiteral("/花火.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=duration=2:size=640x360:rate=15"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), video});
    // The video is optional: if ffmpeg cannot be started, fails or takes longer than a minute, the
    // album is made without it.
    if (ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
        files << video;

    const QString dbPath = folder + QStringLiteral("/QF_desktop.mdb");
    const QString localName = QStringLiteral("Local001.mdb");
    if (CreateDesktopDB(dbPath, localName))
        return fail(QStringLiteral("cannot make the album database"));
    DesktopEntry entry;
    entry.Path = dbPath;
    entry.LocalDBName = localName;
    entry.Volume = folder;
    // Album numbers start at 1 and the returned value is one lower, so 0 means album 1.
    const int number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, entry) + 1;
    if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, number, false))
        return fail(QStringLiteral("cannot open the album"));
    FolderData root;
    root.Desktop = true;
    root.Kind = NK_LOCAL_ALBUM;
    root.DesktopNo = number;
    // A nonzero result means failure. The page search and the stack below use root.FolderNo, which
    // is not set by hand above, so this lookup has to come first.
    if (g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, root, false))
        return fail(QStringLiteral("no root folder row"));
    for (QString source : files) {
        // The path, the node and the flag are made anew for each file, so nothing an import writes
        // into them carries over to the next.
        QString folderPath = folder + u'/';
        FolderData node = root;
        bool created = false;
        if (ImportFile(&g_DesktopManager.m_db, nullptr, nullptr, nullptr, source, folderPath, nullptr,
                nullptr, false, nullptr, &node, &created, &root, true, false)
            != IMPORT_DONE)
            return fail(QStringLiteral("cannot import ") + source);
    }
    // The scan's pages made one document, as the stack command makes it.
    CdbDatabase& db = g_DesktopManager.m_db;
    std::vector<qint32> pages;
    for (int i = 1; i <= 3; ++i) {
        bool found = false;
        int itemNo = 0;
        const QString title = QStringLiteral("書類スキャンの%1頁目").arg(i);
        // The page's file type is not taken for granted, so each extension is tried until one
        // matches. A false result is a database error and ends the run; a page that is merely
        // absent leaves found false and is reported below.
        for (const char* ext : {"tif", "jpg", "png"})
            if (!found && !db.FindItemByName(root.FolderNo, title, QString::fromLatin1(ext), found, itemNo))
                return fail(db.m_strError);
        if (!found)
            return fail(QStringLiteral("no page %1 of the scan").arg(i));
        // Added in page order, 1 to 3, which is the order MakeStack receives.
        pages.push_back(itemNo);
    }
    ItemData stack;
    stack.FolderNo = root.FolderNo;
    stack.Title = QStringLiteral("書類スキャン");
    stack.ItemType = IT_STACK;
    stack.ItemDateTime = COleDateTime(QDateTime(QDate(2007, 2, 9), QTime(15, 20, 0)));
    stack.PageNo = 1;
    if (!db.MakeStack(pages.data(), int(pages.size()), stack))
        return fail(QStringLiteral("cannot make the stack: ") + db.m_strError);
    g_DesktopManager.SetSelection(root, nullptr);
    return true;
}
