// Importing one file into a test album: pictures with and without EXIF, a
// multi-page TIFF, an encrypted picture, a video, the refusals, the folder limit,
// a cancel and a failed thumbnail in the middle of a page, and date-sorted
// folders. Pictures are made by the tests with Qt, libtiff, exiv2 and ffmpeg.
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/import/importfile.h"
#include "pipeline/import/importrun.h"
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/dao/daojournal.h"
#include "platform/dao/daoworkspace.h"
#include "platform/datetime/oledatetime.h"
#include "platform/imaging/exifthumb.h"
#include "platform/imaging/leadex.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/deferredcommitsync.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"
#include "store/services/progress.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "support/currentalbumtest.h"
#include "support/dao_testutil.h"
#include "support/imaging_fixtures.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

using testsupport::MessageRecorder;

namespace {

const QString kNotImportable = QStringLiteral("このファイルはインポートできません。\n");

QImage Gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    return image;
}

// A JPEG with an EXIF block holding a 160 x 120 JPEG thumbnail and, when given, a
// shooting date ("YYYY:MM:DD HH:MM:SS"). The EXIF segment comes first as cameras
// write it, or after the JFIF segment as phones, scanners and editors write it.
QString MakeExifJpeg(const QString& path, const char* date, bool jfifFirst = false)
{
    QByteArray jpeg;
    {
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(Gradient(400, 300).save(&out, "JPEG", 90));
    }
    if (!jfifFirst && jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
    EXPECT_TRUE(testsupport::WriteBytes(path, jpeg));
    QByteArray thumb;
    QBuffer buffer(&thumb);
    buffer.open(QIODevice::WriteOnly);
    Gradient(160, 120).save(&buffer, "JPEG", 80);
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Tavrenco";
    if (date)
        exif["Exif.Photo.DateTimeOriginal"] = date;
    Exiv2::ExifThumb(exif).setJpegThumbnail(
        reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
    image->setExifData(exif);
    image->writeMetadata();
    const QByteArray head = testsupport::ReadBytes(path).left(4);
    EXPECT_EQ(uchar(head[3]), jfifFirst ? 0xE0 : 0xE1);
    return path;
}

// A JPEG whose EXIF block holds `thumbnail` (as a JPEG) and a shooting date.
QString MakeExifJpegWithThumbnail(const QString& path, const QImage& thumbnail, QByteArray* thumbJpeg)
{
    QByteArray jpeg;
    {
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(thumbnail.scaled(thumbnail.width() * 2, thumbnail.height() * 2).save(&out, "JPEG", 90));
    }
    EXPECT_TRUE(testsupport::WriteBytes(path, jpeg));
    thumbJpeg->clear();
    QBuffer buffer(thumbJpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(thumbnail.save(&buffer, "JPEG", 90));
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Tavrenco";
    exif["Exif.Photo.DateTimeOriginal"] = "2005:03:07 10:11:12";
    Exiv2::ExifThumb(exif).setJpegThumbnail(
        reinterpret_cast<const Exiv2::byte*>(thumbJpeg->constData()), thumbJpeg->size());
    image->setExifData(exif);
    image->writeMetadata();
    return path;
}

QString MakeTiffPages(const QString& path, int pages)
{
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    EXPECT_NE(tif, nullptr);
    const int w = 64, h = 48;
    for (int p = 0; p < pages; ++p) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, pages);
        std::vector<uchar> row(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                row[size_t(x) * 3] = uchar(p * 80);
                row[size_t(x) * 3 + 1] = uchar(x * 4);
                row[size_t(x) * 3 + 2] = uchar(y * 5);
            }
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return path;
}

bool MakeVideo(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=red:s=320x240:r=25:d=1"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The opens of one file, as the kernel counts them: an inotify watch on the
// file itself sees every open by any route (a name, a descriptor's entry, a
// library's own open).
class OpenCounter
{
public:
    explicit OpenCounter(const QString& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
        EXPECT_GE(m_watch, 0);
    }
    ~OpenCounter() { ::close(m_fd); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    int opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return m_opens;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->wd == m_watch && (event->mask & IN_OPEN))
                    ++m_opens;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_opens = 0;
};

// The mean of each channel (red, green, blue) of a picture.
std::array<double, 3> MeanRgb(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::array<double, 3> sum{};
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            sum[0] += qRed(line[x]);
            sum[1] += qGreen(line[x]);
            sum[2] += qBlue(line[x]);
        }
    }
    const double n = double(image.width()) * image.height();
    for (double& v : sum)
        v = n > 0 ? v / n : -1;
    return sum;
}

void SetModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// A progress dialog that records what it is shown and presses cancel once the
// bar has reached a given position.
class FakeProgress : public IImportProgress
{
public:
    int cancelAt = 1000;
    int pos = -1;
    QString fileName;
    void SetRange(int, int) override { }
    void SetFileCount(int, int) override { }
    void SetFileName(const QString& name) override { fileName = name; }
    void SetImportingText(const QString&) override { }
    void SetFileStatusText(const QString&) override { }
    void SetPos(int p) override { pos = p; }
    int CheckCancel() override { return pos >= cancelAt ? 1 : 0; }
};

// The current album of g_DesktopManager, open, with its root folder.
class ImportFileTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_GT(m_root.FolderNo, 0);
        m_folderPath = m_albumDir + u'/';
        m_sources = testsupport::MakeTempDir(QStringLiteral("src"));
    }

    struct Outcome {
        int result = 0;
        ItemData item;
        ThumbData thumb;
        QString folderPath;
        bool created = false;
    };
    Outcome import(QString source, const QString* name = nullptr, IImportProgress* progress = nullptr,
        bool dateSort = false, const QString* text = nullptr)
    {
        Outcome o;
        o.folderPath = m_folderPath;
        FolderData folder = m_root;
        o.result = ImportFile(&db(), progress, &o.item, &o.thumb, source, o.folderPath, name, nullptr, false,
            text, &folder, &o.created, &m_root, true, dateSort);
        return o;
    }
    int count(qint32 folderNo = 0)
    {
        if (folderNo == 0)
            folderNo = m_root.FolderNo;
        int n = -1;
        EXPECT_TRUE(db().CountFolderItems(folderNo, n));
        return n;
    }
    // Names in the album folder other than the database files.
    QStringList albumFiles(const QString& dir = QString())
    {
        QStringList names = QDir(dir.isEmpty() ? m_albumDir : dir).entryList(QDir::Files | QDir::Hidden);
        names.removeIf(
            [](const QString& n) { return n.contains(QStringLiteral(".mdb")) || n.endsWith(".ldb"); });
        return names;
    }
    ItemData row(qint32 itemNo)
    {
        ItemData item;
        item.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(item));
        return item;
    }

    QString m_folderPath, m_sources;
};

} // namespace

TEST_F(ImportFileTest, ExifJpegsAreCopiedWithTheirDatesAndSideFiles)
{
    MessageRecorder recorder;
    const char* dates[] = {"2005:03:07 10:11:12", "2006:07:08 09:10:11", "2007:12:31 23:59:58"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The last one has its JFIF segment before the EXIF one.
        const QString src = MakeExifJpeg(m_sources + QStringLiteral("/shot%1.jpg").arg(i), dates[i], i == 2);
        const Outcome o = import(src);
        ASSERT_EQ(o.result, IMPORT_DONE);
        EXPECT_EQ(o.item.Title, QStringLiteral("shot%1").arg(i));
        EXPECT_EQ(o.item.Ext, QStringLiteral("jpg"));
        EXPECT_EQ(o.item.ItemType, IT_PICTURE);
        // Copied unchanged, thumbnail from the EXIF block, date from the EXIF date.
        EXPECT_EQ(testsupport::ReadBytes(m_folderPath + QStringLiteral("shot%1.jpg").arg(i)),
            testsupport::ReadBytes(src));
        EXPECT_TRUE(hasThumbnail(o.item.ItemNo));
        EXPECT_EQ(o.thumb.ItemNo, o.item.ItemNo);
        EXPECT_EQ(QSize(o.thumb.ThumbSizeX, o.thumb.ThumbSizeY), QSize(160, 120));
        // The import renders it apart from the working control, the same
        // thumbnail as the working control makes of the source.
        ThumbData made;
        InitThumbData(&made);
        ASSERT_TRUE(MakeItemThumbnail(1, &made, o.item, src, 0, false, &db()));
        EXPECT_EQ(o.thumb.ThumbData, made.ThumbData);
        EXPECT_EQ(o.thumb.ThumbDateTime, made.ThumbDateTime);
        EXPECT_EQ(
            row(o.item.ItemNo).ItemDateTime.ToQDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")),
            QLatin1String(dates[i]));
        EXPECT_TRUE(QFile::exists(ExifSideFilePath(m_dbPath, o.item.ItemNo)));
    }
    // The same file again: the title is numbered.
    const Outcome again = import(m_sources + QStringLiteral("/shot0.jpg"));
    ASSERT_EQ(again.result, IMPORT_DONE);
    EXPECT_EQ(again.item.Title, QStringLiteral("shot0その2"));
    EXPECT_TRUE(QFile::exists(m_folderPath + QStringLiteral("shot0その2.jpg")));
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(recorder.count(), 0u);
}

// A run of imports as the import command makes it: on an album in the
// write-ahead log each commit's flush is left to a worker while the next file
// is stored, and the run's end waits for it; on one in the rollback journal
// every commit flushes itself. Either way every file arrives whole, in order,
// with its row, thumbnail and date, and the album flushes its commits again
// after the run.
TEST_F(ImportFileTest, ARunOfImportsKeepsEveryFileRowAndThumbnailInOrder)
{
    MessageRecorder recorder;
    const auto synchronous = [&] {
        sqlite3_stmt* st = nullptr;
        int value = -1;
        if (sqlite3_prepare_v2(db().EngineHandle(), "PRAGMA synchronous", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return value;
    };
    const char* dates[] = {"2005:03:07 10:11:12", "2006:07:08 09:10:11", "2007:12:31 23:59:58"};
    // The album opens in the rollback journal; the second round takes it to
    // the log, as the program's own open does.
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "write-ahead log" : "rollback journal");
        if (log) {
            ASSERT_TRUE(UseWriteAheadLog(db()));
        }
        ASSERT_EQ(UsesWriteAheadLog(db()), log);
        const int before = count();
        QList<Outcome> outcomes;
        QStringList sources;
        {
            CDeferredCommitSync run(db());
            EXPECT_EQ(run.Deferring(), log);
            EXPECT_EQ(CDeferredCommitSync::ActiveFor(&db()), log ? &run : nullptr);
            for (int i = 0; i < 3; ++i) {
                sources << MakeExifJpeg(
                    m_sources + QStringLiteral("/run%1_%2.jpg").arg(int(log)).arg(i), dates[i], i == 1);
                outcomes << import(sources.last());
                ASSERT_EQ(outcomes.last().result, IMPORT_DONE) << i;
                // 1: commits without their own flush; 2: each flushed.
                EXPECT_EQ(synchronous(), log ? 1 : 2);
            }
            EXPECT_TRUE(run.Finish());
        }
        EXPECT_EQ(synchronous(), 2);
        EXPECT_EQ(CDeferredCommitSync::ActiveFor(&db()), nullptr);
        EXPECT_EQ(count(), before + 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const Outcome& o = outcomes[i];
            if (i > 0) {
                EXPECT_GT(o.item.ItemNo, outcomes[i - 1].item.ItemNo); // in the order imported
            }
            const QString stored = m_folderPath + o.item.Title + QStringLiteral(".jpg");
            EXPECT_EQ(QCryptographicHash::hash(testsupport::ReadBytes(stored), QCryptographicHash::Sha256),
                QCryptographicHash::hash(testsupport::ReadBytes(sources[i]), QCryptographicHash::Sha256));
            const ItemData r = row(o.item.ItemNo);
            EXPECT_EQ(r.FolderNo, m_root.FolderNo);
            EXPECT_EQ(r.ItemDateTime.ToQDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")),
                QLatin1String(dates[i]));
            ThumbData made;
            InitThumbData(&made);
            ASSERT_TRUE(MakeItemThumbnail(1, &made, o.item, sources[i], 0, false, &db()));
            ThumbData kept;
            kept.ItemNo = o.item.ItemNo;
            bool found = false;
            ASSERT_TRUE(db().GetThumbnail(kept, found));
            ASSERT_TRUE(found);
            EXPECT_EQ(kept.ThumbData, made.ThumbData);
            EXPECT_TRUE(QFile::exists(ExifSideFilePath(m_dbPath, o.item.ItemNo)));
        }
    }
    EXPECT_EQ(recorder.count(), 0u);
}

// The files of the album folder and of its EXIF side folder that are not the
// database's: what a crash would leave there.
static QStringList LeftInAlbum(const QString& albumDir, const QString& dbPath)
{
    QStringList names;
    for (const QString& dir : {albumDir, ExifFolderOf(dbPath)}) {
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!name.contains(QStringLiteral(".mdb")) && !name.endsWith(QStringLiteral(".ldb")))
                names << name;
        }
    }
    names.sort();
    return names;
}

// A run of the import command puts its files on the disk a group at a time:
// while a group is open its files wait under hidden names and only its end
// gives them their names, before it commits their rows. At the run's end
// every file is the source byte for byte under its name with its row, date
// and side file, and nothing else is left in the folders; on an album in the
// rollback journal and in the write-ahead log alike.
TEST_F(ImportFileTest, ARunNamesEachGroupsFilesOnlyOnceTheyAreWhole)
{
    MessageRecorder recorder;
    const char* dates[] = {"2005:03:07 10:11:12", "2006:07:08 09:10:11", "2007:12:31 23:59:58",
        "2008:01:02 03:04:05", "2009:05:06 07:08:09"};
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "write-ahead log" : "rollback journal");
        if (log) {
            ASSERT_TRUE(UseWriteAheadLog(db()));
        }
        const int before = count();
        QList<Outcome> outcomes;
        QStringList sources;
        {
            CImportRun run(db(), 2);
            EXPECT_EQ(CImportRun::ActiveFor(&db()), &run);
            for (int i = 0; i < 5; ++i) {
                sources << MakeExifJpeg(
                    m_sources + QStringLiteral("/group%1_%2.jpg").arg(int(log)).arg(i), dates[i], i == 3);
                outcomes << import(sources.last());
                ASSERT_EQ(outcomes.last().result, IMPORT_DONE) << i;
                // The file just imported opens a group or completes it: either
                // way its group has not ended, and it has no name yet.
                const QString stored = m_folderPath + outcomes.last().item.Title + QStringLiteral(".jpg");
                EXPECT_FALSE(QFile::exists(stored)) << i;
                // The files of the groups before are whole under their names.
                for (int j = 0; j < i - i % 2; ++j) {
                    EXPECT_EQ(testsupport::ReadBytes(
                                  m_folderPath + outcomes[j].item.Title + QStringLiteral(".jpg")),
                        testsupport::ReadBytes(sources[j]))
                        << j;
                }
            }
            EXPECT_TRUE(run.Finish()) << qPrintable(db().m_strError);
        }
        EXPECT_EQ(CImportRun::ActiveFor(&db()), nullptr);
        EXPECT_EQ(db().m_pWorkspace->GetTransactionDepth(), 0);
        EXPECT_EQ(count(), before + 5);
        QStringList expected;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const Outcome& o = outcomes[i];
            const QString stored = m_folderPath + o.item.Title + QStringLiteral(".jpg");
            EXPECT_EQ(testsupport::ReadBytes(stored), testsupport::ReadBytes(sources[i]));
            EXPECT_EQ(QFileInfo(stored).lastModified(), QFileInfo(sources[i]).lastModified());
            EXPECT_TRUE(QFileInfo(stored).isWritable());
            const ItemData r = row(o.item.ItemNo);
            EXPECT_EQ(r.ItemDateTime.ToQDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")),
                QLatin1String(dates[i]));
            EXPECT_TRUE(hasThumbnail(o.item.ItemNo));
            ExifXmlDocument side;
            EXPECT_EQ(side.ReadExifXML(ExifSideFilePath(m_dbPath, o.item.ItemNo)), 0);
            expected << o.item.Title + QStringLiteral(".jpg")
                     << QFileInfo(ExifSideFilePath(m_dbPath, o.item.ItemNo)).fileName();
        }
        QStringList left = LeftInAlbum(m_albumDir, m_dbPath);
        for (const QString& name : expected)
            EXPECT_TRUE(left.removeOne(name)) << qPrintable(name);
        // Only the items of the first round besides.
        EXPECT_EQ(left.size(), log ? 10 : 0) << qPrintable(left.join(u','));
    }
    EXPECT_EQ(recorder.count(), 0u);
}

// A progressive JPEG of `image`. With its second scan broken, its kind, size
// and pages read well from its first scan and its picture cannot be decoded.
static QByteArray UndecodableJpeg(const QImage& image)
{
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image));
    return jpeg;
}
// The second scan that starts at `from` or later asks for coefficients that do
// not exist.
static void BreakSecondScan(QByteArray& jpeg, qsizetype from)
{
    const qsizetype first = jpeg.indexOf("\xFF\xDA", from);
    const qsizetype second = first < 0 ? -1 : jpeg.indexOf("\xFF\xDA", first + 2);
    ASSERT_GT(second, 0);
    const qsizetype spectral = second + 5 + 2 * uchar(jpeg[second + 4]);
    jpeg[spectral] = char(63); // starts past its end
    jpeg[spectral + 1] = char(1);
}

// A JPEG with a shooting date and an EXIF thumbnail, neither of whose pictures
// can be decoded: no thumbnail can be made of it.
static QString MakeUnrenderableExifJpeg(const QString& path)
{
    EXPECT_TRUE(testsupport::WriteBytes(path, UndecodableJpeg(Gradient(400, 300))));
    QByteArray thumb = UndecodableJpeg(Gradient(160, 120));
    BreakSecondScan(thumb, 0);
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Photo.DateTimeOriginal"] = "2005:03:07 10:11:12";
    Exiv2::ExifThumb(exif).setJpegThumbnail(
        reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
    image->setExifData(exif);
    image->writeMetadata();
    QByteArray bytes = testsupport::ReadBytes(path);
    // The picture's own scans come after the EXIF segment, which holds the
    // thumbnail's.
    const qsizetype app1 = bytes.indexOf("\xFF\xE1");
    EXPECT_GT(app1, 0);
    BreakSecondScan(bytes, app1 + 2 + (uchar(bytes[app1 + 2]) << 8 | uchar(bytes[app1 + 3])));
    EXPECT_TRUE(testsupport::WriteBytes(path, bytes));
    // It is taken for a file with an EXIF thumbnail.
    QByteArray block;
    qsizetype size = 0;
    QString date;
    EXPECT_EQ(ExtractExifThumbToDib(path, block, size, date, EXIF_MODE_THUMB), EXIF_OK);
    return path;
}

// In a run the thumbnail of a file is made while the next file is read and
// examined. A file whose thumbnail then cannot be made is refused as it is on
// its own: the same message naming it, and its row, its file and its side file
// go, in the middle of a group and as the run's last file alike; the other
// files of the run stay with their rows, thumbnails and side files.
TEST_F(ImportFileTest, AFileOfARunWhoseThumbnailFailsIsRefusedAlone)
{
    ASSERT_TRUE(UseWriteAheadLog(db()));
    const QString broken = MakeUnrenderableExifJpeg(m_sources + QStringLiteral("/broken.jpg"));
    {
        // On its own, the file is refused at once.
        MessageRecorder recorder;
        EXPECT_EQ(import(broken).result, IMPORT_REFUSED);
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(),
            kNotImportable + broken + QStringLiteral("\nファイルの形式が正しくないか、壊れています。"));
        EXPECT_EQ(count(), 0);
    }
    const struct Case {
        const char* name;
        int brokenAt; // of 4 files, in groups of 3
    } cases[] = {{"in a group", 1}, {"at a group's end", 2}, {"last", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder recorder;
        const int before = count();
        QStringList sources;
        for (int i = 0; i < 4; ++i)
            sources << (i == c.brokenAt
                    ? broken
                    : MakeExifJpeg(m_sources + QStringLiteral("/good%1_%2.jpg").arg(c.brokenAt).arg(i),
                        "2006:07:08 09:10:11"));
        {
            CImportRun run(db(), 3);
            for (const QString& source : sources) {
                QString src = source;
                QString folderPath = m_folderPath;
                FolderData folder = m_root;
                bool created = false;
                // As the import command calls it: no records asked for.
                const int result = ImportFile(&db(), nullptr, nullptr, nullptr, src, folderPath, nullptr,
                    nullptr, false, nullptr, &folder, &created, &m_root, true, false);
                EXPECT_NE(result, IMPORT_FAILED);
            }
            EXPECT_TRUE(run.Finish()) << qPrintable(db().m_strError);
        }
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(),
            kNotImportable + broken + QStringLiteral("\nファイルの形式が正しくないか、壊れています。"));
        EXPECT_EQ(db().m_pWorkspace->GetTransactionDepth(), 0);
        EXPECT_EQ(count(), before + 3);
        // Every item kept is a good file, whole, with its thumbnail and side file.
        QStringList expected;
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db().EngineHandle(), "SELECT ItemNo, Title FROM ItemMST ORDER BY ItemNo",
                      -1, &st, nullptr),
            SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const qint32 itemNo = sqlite3_column_int(st, 0);
            const QString title
                = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            EXPECT_FALSE(title.startsWith(QStringLiteral("broken"))) << qPrintable(title);
            EXPECT_TRUE(hasThumbnail(itemNo)) << qPrintable(title);
            EXPECT_TRUE(QFile::exists(ExifSideFilePath(m_dbPath, itemNo))) << qPrintable(title);
            expected << title + QStringLiteral(".jpg")
                     << QFileInfo(ExifSideFilePath(m_dbPath, itemNo)).fileName();
        }
        sqlite3_finalize(st);
        for (int i = 0; i < 4; ++i) {
            if (i == c.brokenAt)
                continue;
            const QString stored = m_folderPath + QFileInfo(sources[i]).fileName();
            EXPECT_EQ(testsupport::ReadBytes(stored), testsupport::ReadBytes(sources[i])) << i;
        }
        // Nothing of the refused file under any name, no hidden copy left.
        QStringList left = LeftInAlbum(m_albumDir, m_dbPath);
        left.sort();
        expected.sort();
        EXPECT_EQ(left, expected);
    }
}

namespace {

// The bytes of the one file the disk refuses to keep, and how.
QByteArray g_refusedBytes;
int g_refusal = EIO;

// A flush that fails for the file holding g_refusedBytes and puts every other
// file on the disk.
int RefusingFlush(int fd)
{
    struct stat st {
    };
    if (::fstat(fd, &st) == 0 && st.st_size == g_refusedBytes.size()) {
        QByteArray bytes(g_refusedBytes.size(), Qt::Uninitialized);
        if (::pread(fd, bytes.data(), size_t(bytes.size()), 0) == bytes.size() && bytes == g_refusedBytes)
            return g_refusal;
    }
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

struct FlushRefusal {
    FlushRefusal(const QByteArray& bytes, int error)
    {
        g_refusedBytes = bytes;
        g_refusal = error;
        SetImportFileFlush(RefusingFlush);
    }
    ~FlushRefusal() { SetImportFileFlush(nullptr); }
};

} // namespace

// A file the disk will not keep (a write error, a full disk) found at the end
// of its group: its row and side file go with it, the files of the group that
// were kept stay with their rows, the failure is told (by the next import of
// the run, which stops it, or by the run's end), and nothing of the refused
// file is left under any name.
TEST_F(ImportFileTest, AFileTheDiskRefusesLeavesNoRowAndEndsTheRun)
{
    struct Case {
        const char* name;
        int error;
        bool endedByNextFile;
        const char* message; // of the import that found it; none when the run's end did
        // The refused file's records are asked for: else its thumbnail is
        // still being made when its group ends, and must never be stored.
        bool records = true;
    };
    const Case cases[] = {
        {"write error, next file", EIO, true, "エラーが発生しました。\n処理を中断します。"},
        {"full disk, next file", ENOSPC, true, "空き容量が不足しています。\n処理を中断します。"},
        {"write error, end of the run", EIO, false, nullptr},
        {"write error, next file, no records asked", EIO, true, "エラーが発生しました。\n処理を中断します。",
            false},
        {"write error, end of the run, no records asked", EIO, false, nullptr, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const int before = count();
        const QStringList beforeFiles = LeftInAlbum(m_albumDir, m_dbPath);
        const QString kept
            = MakeExifJpeg(m_sources + QStringLiteral("/kept%1.jpg").arg(round), "2005:03:07 10:11:12");
        const QString refused = MakeExifJpeg(
            m_sources + QStringLiteral("/refused%1.jpg").arg(round), "2006:07:08 09:10:11", true);
        const QString next
            = MakeExifJpeg(m_sources + QStringLiteral("/next%1.jpg").arg(round), "2007:12:31 23:59:58");
        const FlushRefusal refusal(testsupport::ReadBytes(refused), c.error);
        MessageRecorder recorder;
        Outcome first, second;
        bool finished = false;
        {
            CImportRun run(db(), 2);
            first = import(kept);
            ASSERT_EQ(first.result, IMPORT_DONE);
            if (c.records) {
                second = import(refused);
            } else {
                QString src = refused;
                QString folderPath = m_folderPath;
                FolderData folder = m_root;
                bool created = false;
                second.result = ImportFile(&db(), nullptr, nullptr, nullptr, src, folderPath, nullptr,
                    nullptr, false, nullptr, &folder, &created, &m_root, true, false);
                second.item.ItemNo = first.item.ItemNo + 1; // numbered in order
            }
            ASSERT_EQ(second.result, IMPORT_DONE);
            if (c.endedByNextFile) {
                EXPECT_EQ(import(next).result, IMPORT_FAILED);
                EXPECT_EQ(recorder.count(), 1u);
                EXPECT_EQ(recorder.lastText(), QString::fromUtf8(c.message));
            }
            finished = run.Finish();
        }
        // Told once: by the import that found it, or to the run's caller.
        EXPECT_EQ(finished, c.endedByNextFile);
        if (!c.endedByNextFile) {
            EXPECT_EQ(recorder.count(), 0u);
            EXPECT_FALSE(db().m_strError.isEmpty());
        }
        EXPECT_EQ(db().m_pWorkspace->GetTransactionDepth(), 0);
        EXPECT_EQ(count(), before + 1);
        EXPECT_EQ(row(first.item.ItemNo).Title, QStringLiteral("kept%1").arg(round));
        ItemData gone;
        gone.ItemNo = second.item.ItemNo;
        EXPECT_FALSE(db().GetItem(gone));
        EXPECT_FALSE(hasThumbnail(second.item.ItemNo));
        EXPECT_EQ(testsupport::ReadBytes(m_folderPath + first.item.Title + QStringLiteral(".jpg")),
            testsupport::ReadBytes(kept));
        QStringList expected = beforeFiles;
        expected << first.item.Title + QStringLiteral(".jpg")
                 << QFileInfo(ExifSideFilePath(m_dbPath, first.item.ItemNo)).fileName();
        expected.sort();
        EXPECT_EQ(LeftInAlbum(m_albumDir, m_dbPath), expected);
    }
}

// A group whose commit the album refuses: none of its files stays under its
// name (nor under a hidden one), none of its rows or side files stays, and the
// run's end says that it failed.
TEST_F(ImportFileTest, ARefusedGroupCommitTakesBackEveryFileOfTheGroup)
{
    MessageRecorder recorder;
    ASSERT_TRUE(UseWriteAheadLog(db()));
    QStringList sources;
    for (int i = 0; i < 3; ++i)
        sources << MakeExifJpeg(
            m_sources + QStringLiteral("/refusedgroup%1.jpg").arg(i), "2005:03:07 10:11:12");
    sqlite3* engine = db().EngineHandle();
    {
        CImportRun run(db());
        for (const QString& source : sources)
            ASSERT_EQ(import(source).result, IMPORT_DONE);
        // A commit hook that answers "no" turns the group's commit into a rollback.
        sqlite3_commit_hook(
            engine, [](void*) { return 1; }, nullptr);
        EXPECT_FALSE(run.Finish());
        sqlite3_commit_hook(engine, nullptr, nullptr);
    }
    EXPECT_FALSE(db().m_strError.isEmpty());
    EXPECT_EQ(db().m_pWorkspace->GetTransactionDepth(), 0);
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(LeftInAlbum(m_albumDir, m_dbPath).isEmpty())
        << qPrintable(LeftInAlbum(m_albumDir, m_dbPath).join(u','));
    EXPECT_EQ(recorder.count(), 0u);
    // The album takes the same files afterwards.
    for (const QString& source : sources)
        EXPECT_EQ(import(source).result, IMPORT_DONE);
    EXPECT_EQ(count(), 3);
}

// Thumbnails are rendered on a worker that outlives each page: a dozen pictures
// imported one after another, each with an EXIF thumbnail of its own, each get
// their own thumbnail, close to the one in their file and far from any other's.
TEST_F(ImportFileTest, PagesImportedInARowEachGetTheirOwnThumbnail)
{
    MessageRecorder recorder;
    constexpr int kPictures = 12;
    QList<QImage> expected;
    QList<qint32> itemNos;
    for (int i = 0; i < kPictures; ++i) {
        // Gradients that differ by their base colour, with a block at a place of
        // their own.
        QImage picture(160, 120, QImage::Format_RGB32);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                picture.setPixel(
                    x, y, qRgb((i * 67 + x) % 256, (i * 29 + y * 2) % 256, (i * 97 + x + y) % 256));
        for (int y = 10 + i * 8; y < 30 + i * 8; ++y)
            for (int x = 12 * i; x < 12 * i + 20; ++x)
                picture.setPixel(x, y, qRgb(255 - i * 20, i * 20, 128));
        QByteArray thumbJpeg;
        const QString source
            = MakeExifJpegWithThumbnail(m_sources + QStringLiteral("/row%1.jpg").arg(i), picture, &thumbJpeg);
        QImage inFile;
        ASSERT_TRUE(inFile.loadFromData(thumbJpeg, "JPEG"));
        expected << inFile;
        const Outcome o = import(source);
        ASSERT_EQ(o.result, IMPORT_DONE) << i;
        // The thumbnail handed back is the item's, numbered as its row.
        EXPECT_EQ(o.thumb.ItemNo, o.item.ItemNo);
        EXPECT_EQ(o.thumb.ThumbSizeX, 160);
        itemNos << o.item.ItemNo;
    }
    EXPECT_EQ(count(), kPictures);
    for (int i = 0; i < kPictures; ++i) {
        SCOPED_TRACE(i);
        ThumbData kept;
        kept.ItemNo = itemNos[i];
        bool found = false;
        ASSERT_TRUE(db().GetThumbnail(kept, found));
        ASSERT_TRUE(found);
        EXPECT_EQ(kept.ThumbSizeX, 160);
        EXPECT_EQ(kept.ThumbSizeY, 120);
        QImage stored;
        ASSERT_TRUE(stored.loadFromData(kept.ThumbData, "PNG"));
        EXPECT_GT(imagingtest::Psnr(stored, expected[i]), 30.0);
        for (int j = 0; j < kPictures; ++j) {
            if (j != i) {
                EXPECT_LT(imagingtest::Psnr(stored, expected[j]), 20.0) << j;
            }
        }
    }
    EXPECT_EQ(recorder.count(), 0u);
}

// Every kind of picture the import reads (an EXIF JPEG as cameras and as
// editors lay it out, a JPEG without EXIF kept byte for byte, a PNG, a TIFF of
// three pages) and a video: the source is opened once, however many steps read
// it; what is stored is the source (byte for byte where kept whole), each item
// has its row, and its thumbnail shows the source's colours.
TEST_F(ImportFileTest, EachSourceIsOpenedOnceAndArrivesWholeWithItsRowAndThumbnail)
{
    MessageRecorder recorder;
    const auto picture = [](int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(200, y * 255 / h, 40 + x * 100 / w));
        return image;
    };
    struct Page {
        std::array<double, 3> mean; // the thumbnail's channel means expected
    };
    struct Case {
        const char* name;
        std::function<QString(const QString&)> make;
        bool keptWhole; // stored byte for byte
        bool sideFile;
        std::vector<Page> pages; // empty: the mean of the source as Qt decodes it
    };
    const QString dir = m_sources;
    const Case cases[] = {
        {"exif.jpg", [](const QString& p) { return MakeExifJpeg(p, "2005:03:07 10:11:12"); }, true, true, {}},
        {"jfif-exif.jpg", [](const QString& p) { return MakeExifJpeg(p, "2006:07:08 09:10:11", true); }, true,
            true, {}},
        {"plain.jpg",
            [&](const QString& p) {
                EXPECT_TRUE(picture(640, 480).save(p, "JPEG", 92));
                return p;
            },
            true, false, {}},
        {"flat.png",
            [&](const QString& p) {
                EXPECT_TRUE(picture(300, 200).save(p, "PNG"));
                return p;
            },
            false, false, {}},
        // Page p: red p * 80, green the mean of 4x over 64 columns, blue of 5y
        // over 48 rows.
        {"pages.tif", [](const QString& p) { return MakeTiffPages(p, 3); }, false, false,
            {{{0, 126, 117.5}}, {{80, 126, 117.5}}, {{160, 126, 117.5}}}},
        {"clip.mp4", [](const QString& p) { return MakeVideo(p) ? p : QString(); }, true, false,
            {{{254, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = c.make(dir + u'/' + QLatin1String(c.name));
        if (src.isEmpty()) {
            ADD_FAILURE() << "no ffmpeg tool to make the video";
            continue;
        }
        const QByteArray bytes = testsupport::ReadBytes(src);
        const int before = count();
        OpenCounter counter(src);
        const Outcome o = import(src);
        ASSERT_EQ(o.result, IMPORT_DONE) << qPrintable(recorder.lastText());
        EXPECT_EQ(counter.opens(), 1);

        // The items' rows, read with SQL of their own, in page order.
        const int pages = c.pages.empty() ? 1 : int(c.pages.size());
        EXPECT_EQ(count(), before + pages);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db().EngineHandle(),
                      "SELECT i.ItemNo, i.Title || '.' || i.Ext, t.ThumbData FROM ItemMST i "
                      "JOIN ThumbMST t ON t.ItemNo = i.ItemNo WHERE i.FolderNo = ? "
                      "ORDER BY i.ItemNo DESC LIMIT ?",
                      -1, &st, nullptr),
            SQLITE_OK)
            << sqlite3_errmsg(db().EngineHandle());
        sqlite3_bind_int(st, 1, m_root.FolderNo);
        sqlite3_bind_int(st, 2, pages);
        QList<std::tuple<int, QString, QByteArray>> rows;
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.prepend({sqlite3_column_int(st, 0),
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                QByteArray(
                    static_cast<const char*>(sqlite3_column_blob(st, 2)), sqlite3_column_bytes(st, 2))});
        sqlite3_finalize(st);
        ASSERT_EQ(rows.size(), pages);
        for (int p = 0; p < pages; ++p) {
            SCOPED_TRACE(p);
            const auto& [itemNo, fileName, png] = rows[p];
            const QString stored = m_folderPath + fileName;
            ASSERT_TRUE(QFile::exists(stored)) << qPrintable(fileName);
            if (c.keptWhole) {
                EXPECT_EQ(
                    QCryptographicHash::hash(testsupport::ReadBytes(stored), QCryptographicHash::Sha256),
                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
            }
            EXPECT_EQ(QFile::exists(ExifSideFilePath(m_dbPath, itemNo)), c.sideFile);
            QImage thumb;
            ASSERT_TRUE(thumb.loadFromData(png));
            EXPECT_LE(qMax(thumb.width(), thumb.height()), 320);
            const std::array<double, 3> want = c.pages.empty() ? MeanRgb(QImage(src)) : c.pages[p].mean;
            const std::array<double, 3> got = MeanRgb(thumb);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], want[k], 6.0) << "channel " << k;
        }
    }
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
}

// The shooting date reaches the item however the EXIF block was laid out: as
// cameras write it (first, with a thumbnail), as phones and editors write it
// (after the JFIF segment, often without a thumbnail) and as an EXIF tool
// rewrites it (after JFIF, big-endian, no thumbnail, a later IFD0 date).
TEST_F(ImportFileTest, ShootingDateOfEveryExifLayout)
{
    struct Case {
        const char* name;
        bool jfifFirst;
        bool thumbnail;
        bool bigEndian;
        const char* date;
    };
    const Case cases[] = {
        {"camera.jpg", false, true, false, "2023:05:01 08:09:10"},
        {"camera-nothumb.jpg", false, false, false, "2023:06:02 11:12:13"},
        {"phone.jpg", true, true, false, "2023:12:24 18:30:00"},
        {"editor.jpg", true, false, false, "2024:01:02 03:04:05"},
        {"tool.jpg", true, false, true, "2024:02:29 23:59:59"},
    };
    const QDateTime fileTime(QDate(2020, 1, 1), QTime(0, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder recorder;
        const QString src = m_sources + u'/' + QLatin1String(c.name);
        QByteArray jpeg;
        {
            QBuffer out(&jpeg);
            out.open(QIODevice::WriteOnly);
            ASSERT_TRUE(Gradient(320, 240).save(&out, "JPEG", 90));
        }
        if (!c.jfifFirst)
            jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
        ASSERT_TRUE(testsupport::WriteBytes(src, jpeg));
        auto image = Exiv2::ImageFactory::open(src.toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Tavrenco";
        exif["Exif.Image.DateTime"] = "2025:07:07 07:07:07";
        exif["Exif.Photo.DateTimeOriginal"] = c.date;
        if (c.thumbnail) {
            QByteArray thumb;
            QBuffer buffer(&thumb);
            buffer.open(QIODevice::WriteOnly);
            Gradient(160, 120).save(&buffer, "JPEG", 80);
            Exiv2::ExifThumb(exif).setJpegThumbnail(
                reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
        }
        image->setByteOrder(c.bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian);
        image->setExifData(exif);
        image->writeMetadata();
        ASSERT_EQ(uchar(testsupport::ReadBytes(src)[3]), c.jfifFirst ? 0xE0 : 0xE1);
        SetModified(src, fileTime);

        const Outcome o = import(src);
        ASSERT_EQ(o.result, IMPORT_DONE) << qPrintable(recorder.lastText());
        EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
        EXPECT_EQ(
            row(o.item.ItemNo).ItemDateTime.ToQDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")),
            QLatin1String(c.date));
        EXPECT_EQ(o.item.ItemDateTime.ToQDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")),
            QLatin1String(c.date));
        EXPECT_TRUE(QFile::exists(ExifSideFilePath(m_dbPath, o.item.ItemNo)));
        EXPECT_TRUE(hasThumbnail(o.item.ItemNo));
        // Stored byte for byte whatever the layout.
        EXPECT_EQ(testsupport::ReadBytes(m_folderPath + o.item.Title + u'.' + o.item.Ext),
            testsupport::ReadBytes(src));
    }
}

TEST_F(ImportFileTest, PicturesWithoutExifTakeTheFileDate)
{
    MessageRecorder recorder;
    const QDateTime when(QDate(2004, 2, 3), QTime(4, 5, 6));
    struct Case {
        const char* name;
        const char* format;
    };
    for (const Case& c : {Case{"plain.jpg", "JPEG"}, Case{"flat.png", "PNG"}, Case{"anim.gif", "GIF"}}) {
        SCOPED_TRACE(c.name);
        const QString src = m_sources + u'/' + QLatin1String(c.name);
        if (QByteArray(c.format) == "GIF") {
            // Qt writes no GIF; the imaging control does.
            const QString png = src + QStringLiteral(".png");
            ASSERT_TRUE(Gradient(120, 90).save(png, "PNG"));
            ASSERT_EQ(g_WorkImage.LoadImageGuarded(png, 0, 1, 1, 1), 0);
            ASSERT_EQ(g_WorkImage.SaveImageFixTiff(src, 2, 8, 0, 0), 0);
            QFile::remove(png);
        } else {
            ASSERT_TRUE(Gradient(120, 90).save(src, c.format));
        }
        SetModified(src, when);
        const Outcome o = import(src);
        ASSERT_EQ(o.result, IMPORT_DONE) << qPrintable(recorder.lastText());
        EXPECT_TRUE(QFile::exists(m_folderPath + o.item.Title + u'.' + o.item.Ext));
        EXPECT_TRUE(hasThumbnail(o.item.ItemNo));
        EXPECT_EQ(row(o.item.ItemNo).ItemDateTime.ToQDateTime(), when);
        EXPECT_FALSE(QFile::exists(ExifSideFilePath(m_dbPath, o.item.ItemNo)));

        // The thumbnail is the one made from the whole picture held in the
        // control (a JPEG stored unchanged is only decoded at the thumbnail's
        // scale): the same size, and colours within 6 levels over 4 x 4 blocks.
        ASSERT_EQ(g_WorkImage.LoadImageGuarded(src, 0, 1, 1, 1), 0);
        ThumbData whole;
        InitThumbData(&whole);
        ASSERT_TRUE(MakeItemThumbnail(1, &whole, o.item, QString(), 0, false));
        g_WorkImage.SetPictureHandle(0);
        EXPECT_EQ(QSize(o.thumb.ThumbSizeX, o.thumb.ThumbSizeY), QSize(whole.ThumbSizeX, whole.ThumbSizeY));
        EXPECT_NEAR(o.thumb.ThumbDateTime.m_dt, COleDateTime::GetCurrentTime().m_dt, 60.0 / 86400.0);
        QImage made, reference;
        ASSERT_TRUE(made.loadFromData(o.thumb.ThumbData, "PNG"));
        ASSERT_TRUE(reference.loadFromData(whole.ThumbData, "PNG"));
        ASSERT_EQ(made.size(), reference.size());
        made = made.convertToFormat(QImage::Format_RGB32);
        reference = reference.convertToFormat(QImage::Format_RGB32);
        for (int by = 0; by + 4 <= made.height(); by += 4)
            for (int bx = 0; bx + 4 <= made.width(); bx += 4) {
                int a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const QRgb p = made.pixel(x, y), q = reference.pixel(x, y);
                        a[0] += qRed(p), a[1] += qGreen(p), a[2] += qBlue(p);
                        b[0] += qRed(q), b[1] += qGreen(q), b[2] += qBlue(q);
                    }
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(a[k] / 16.0, b[k] / 16.0, 6.0) << bx << "," << by;
            }
    }
    EXPECT_EQ(count(), 3);
}

TEST_F(ImportFileTest, RefusedNamesWriteNothing)
{
    ASSERT_TRUE(testsupport::WriteBytes(m_sources + QStringLiteral("/noext"), QByteArray("abc")));
    ASSERT_TRUE(testsupport::WriteBytes(m_sources + QStringLiteral("/memo.txt"), QByteArray("text")));
    ASSERT_TRUE(Gradient(20, 20).save(m_sources + QStringLiteral("/p.png"), "PNG"));
    struct Case {
        QString file;
        QString name; // empty: the file's own
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("noext"), QString(),
            QStringLiteral("拡張子のないファイルをインポートしようとしました。\nこのファイルはインポートでき"
                           "ません。\n")},
        {QStringLiteral("memo.txt"), QString(), kNotImportable},
        {QStringLiteral("p.png"), QStringLiteral(".png"),
            QStringLiteral("ファイル名が不正です。\nこのファイルはインポートできません。\n")},
        {QStringLiteral("p.png"), QStringLiteral("a:b.png"),
            QStringLiteral("データ名に  \"\\/:<>*?|  は使えません。\nこのファイルはインポートできません。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.isEmpty() ? c.file.toStdString() : c.name.toStdString());
        MessageRecorder recorder;
        const QString src = m_sources + u'/' + c.file;
        const Outcome o = import(src, c.name.isEmpty() ? nullptr : &c.name);
        EXPECT_EQ(o.result, IMPORT_REFUSED);
        ASSERT_EQ(recorder.count(), 1u);
        if (c.message.endsWith(u'\n'))
            EXPECT_EQ(recorder.lastText(), c.message + src);
        else
            EXPECT_EQ(recorder.lastText(), c.message);
        EXPECT_EQ(recorder.lastCaption(), AppTitle()) << qPrintable(recorder.lastText());
    }
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(albumFiles().isEmpty()) << qPrintable(albumFiles().join(u','));
}

TEST_F(ImportFileTest, MultiPageTiffBecomesOneItemPerPage)
{
    MessageRecorder recorder;
    const QString src = MakeTiffPages(m_sources + QStringLiteral("/scan.tif"), 3);
    Outcome o = import(src);
    ASSERT_EQ(o.result, IMPORT_DONE) << qPrintable(recorder.lastText());
    EXPECT_EQ(o.item.ItemNo, 0); // untouched for several pages
    EXPECT_TRUE(o.thumb.ThumbData.isEmpty());
    ASSERT_TRUE(db().FirstFolderItem(m_root.FolderNo));
    QStringList titles;
    for (;;) {
        ItemData item;
        bool end = false;
        ASSERT_TRUE(db().NextItem(item, end));
        if (end)
            break;
        titles << item.Title + u'.' + item.Ext;
        EXPECT_TRUE(QFile::exists(m_folderPath + item.Title + u'.' + item.Ext));
        EXPECT_TRUE(hasThumbnail(item.ItemNo));
    }
    EXPECT_TRUE(db().EndItem());
    titles.sort();
    ASSERT_EQ(titles.size(), 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(titles[p - 1].startsWith(QStringLiteral("scanの%1頁目.").arg(p)))
            << qPrintable(titles[p - 1]);
}

TEST_F(ImportFileTest, FolderAtItsLimitRefusesTheWholeFile)
{
    MainFrame().Settings().KankyoShowFolderMax2000 = 10;
    for (int i = 0; i < 8; ++i) {
        ItemData item;
        item.FolderNo = m_root.FolderNo;
        item.Title = QStringLiteral("row%1").arg(i);
        item.Ext = QStringLiteral("jpg");
        ASSERT_TRUE(db().AddItem(item));
    }
    MessageRecorder recorder;
    const QString src = MakeTiffPages(m_sources + QStringLiteral("/three.tif"), 3);
    EXPECT_EQ(import(src).result, IMPORT_FAILED);
    EXPECT_EQ(recorder.lastText(), QStringLiteral("データの登録は、各フォルダ 10 件までです"));
    EXPECT_EQ(count(), 8);
    EXPECT_TRUE(albumFiles().isEmpty()) << qPrintable(albumFiles().join(u','));
}

TEST_F(ImportFileTest, CancelDuringTheCopyLeavesNoRowAndNoFile)
{
    MessageRecorder recorder;
    const QString src = MakeExifJpeg(m_sources + QStringLiteral("/c.jpg"), "2005:03:07 10:11:12");
    FakeProgress progress;
    progress.cancelAt = 44; // pressed once the row is written and the copy starts
    EXPECT_EQ(import(src, nullptr, &progress).result, IMPORT_FAILED);
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_EQ(progress.fileName, QStringLiteral("キャンセル処理中..."));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(albumFiles().isEmpty()) << qPrintable(albumFiles().join(u','));
    // Nor a side file, though it is made while the picture is copied.
    EXPECT_FALSE(QFile::exists(ExifSideFilePath(m_dbPath, 1)));
    EXPECT_TRUE(QDir(ExifFolderOf(m_dbPath)).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A press before anything was decided ends the call as well.
    FakeProgress early;
    early.cancelAt = 0;
    EXPECT_EQ(import(src, nullptr, &early).result, IMPORT_FAILED);
    EXPECT_EQ(count(), 0);
}

TEST_F(ImportFileTest, AnAlbumWithoutRoomSaysTheDiskIsFull)
{
    MessageRecorder recorder;
    const QString src = MakeExifJpeg(m_sources + QStringLiteral("/full.jpg"), "2005:03:07 10:11:12");
    // The album's file may grow no further, and its pages are full: every new
    // row fails as on a full disk.
    db().Execute(QStringLiteral("PRAGMA max_page_count = 1"));
    int filled = 0;
    for (const char* title : {"hex(randomblob(200))", "hex(randomblob(20))", "'x'"}) {
        for (;;) {
            try {
                db().Execute(
                    QStringLiteral("INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType) VALUES (?, ")
                        + QLatin1String(title) + QStringLiteral(", 'jpg', 5)"),
                    DaoParams{m_root.FolderNo});
                ++filled;
            } catch (const CDaoException& e) {
                ASSERT_EQ(e.m_lErrorCode, DAOERR_DISK_FULL) << qPrintable(e.m_strDescription);
                break;
            }
        }
    }
    EXPECT_EQ(import(src).result, IMPORT_FAILED);
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.lastText(), QStringLiteral("空き容量が不足しています。\n処理を中断します。"));
    EXPECT_EQ(count(), filled);
    EXPECT_TRUE(albumFiles().isEmpty()) << qPrintable(albumFiles().join(u','));
}

// A file whose thumbnail cannot be made is refused: its row and its stored file
// go again, and a caller goes on with its next file.
TEST_F(ImportFileTest, FailedThumbnailRemovesTheRowAndTheStoredFile)
{
    MessageRecorder recorder;
    const QString src = m_sources + QStringLiteral("/broken.mpg");
    ASSERT_TRUE(testsupport::WriteBytes(src, QByteArray(5000, 'x')));
    EXPECT_EQ(import(src).result, IMPORT_REFUSED);
    // The file the user chose is named, with the reason.
    EXPECT_EQ(recorder.lastText(),
        kNotImportable + src + QStringLiteral("\nファイルの形式が正しくないか、壊れています。"));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(albumFiles().isEmpty()) << qPrintable(albumFiles().join(u','));
    // The numbers of the rolled-back page leave no rows hanging off them.
    ThumbData t;
    t.ItemNo = 1;
    bool found = true;
    EXPECT_TRUE(db().GetThumbnail(t, found));
    EXPECT_FALSE(found);
}

// The text row and the date are part of the page: when the album refuses
// either, the page goes back whole (row, file, side rows, EXIF side file) and
// the import stops with its error.
TEST_F(ImportFileTest, ARefusedTextOrDateUndoesThePage)
{
    struct Case {
        const char* name;
        const char* table;
        const char* kind;
    };
    const Case cases[] = {
        {"text insert", "TextMST", "INSERT"},
        {"date update", "ItemMST", "UPDATE"},
    };
    const QString text = QStringLiteral("メモ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = MakeExifJpeg(m_sources + QStringLiteral("/shot.jpg"), "2005:03:07 10:11:12");
        daotest::RefuseOn(db(), QLatin1String(c.table), QLatin1String(c.kind));
        MessageRecorder recorder;

        const Outcome o = import(src, nullptr, nullptr, false, &text);
        daotest::AllowAgain(db(), QLatin1String(c.table), QLatin1String(c.kind));

        EXPECT_EQ(o.result, IMPORT_FAILED);
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(recorder.lastText(), QStringLiteral("エラーが発生しました。\n処理を中断します。"));
        EXPECT_EQ(count(), 0);
        EXPECT_TRUE(albumFiles().isEmpty()) << qPrintable(albumFiles().join(u','));
        // The page's number (the first of the album) has nothing left.
        ItemData item;
        item.ItemNo = 1;
        EXPECT_FALSE(db().GetItem(item));
        bool found = true;
        ThumbData thumb;
        thumb.ItemNo = 1;
        EXPECT_TRUE(db().GetThumbnail(thumb, found));
        EXPECT_FALSE(found);
        ThumbPosData pos;
        pos.ItemNo = 1;
        EXPECT_TRUE(db().GetThumbPos(pos, found));
        EXPECT_FALSE(found);
        ItemTextData row;
        row.ItemNo = 1;
        EXPECT_TRUE(db().GetItemText(row, found));
        EXPECT_FALSE(found);
        EXPECT_FALSE(QFile::exists(ExifSideFilePath(m_dbPath, 1)));
    }
}

TEST_F(ImportFileTest, EncryptedPictureAndVideo)
{
    MessageRecorder recorder;
    const QString plain = m_sources + QStringLiteral("/secret-src.jpg");
    ASSERT_TRUE(Gradient(60, 40).save(plain, "JPEG"));
    const QString secret = m_sources + QStringLiteral("/secret.jpg");
    ASSERT_EQ(EncryptImageFile(plain, secret, QStringLiteral("PASS"), false, false), 0);
    const Outcome enc = import(secret);
    ASSERT_EQ(enc.result, IMPORT_DONE) << qPrintable(recorder.lastText());
    EXPECT_EQ(enc.item.ExtFlag & 1, 1u);
    EXPECT_FALSE(hasThumbnail(enc.item.ItemNo));
    EXPECT_TRUE(enc.thumb.ThumbData.isEmpty());
    EXPECT_EQ(
        testsupport::ReadBytes(m_folderPath + QStringLiteral("secret.jpg")), testsupport::ReadBytes(secret));

    const QString video = m_sources + QStringLiteral("/clip.mp4");
    if (!MakeVideo(video))
        GTEST_SKIP() << "no ffmpeg tool";
    const Outcome v = import(video);
    ASSERT_EQ(v.result, IMPORT_DONE) << qPrintable(recorder.lastText());
    EXPECT_EQ(v.item.ItemType, IT_VIDEO);
    EXPECT_EQ(v.thumb.ThumbSizeX, 320);
    EXPECT_EQ(v.thumb.ThumbSizeY, 240);
    EXPECT_TRUE(hasThumbnail(v.item.ItemNo));
}

TEST_F(ImportFileTest, DateSortedImportFilesIntoDateFolders)
{
    MessageRecorder recorder;
    const QString a = MakeExifJpeg(m_sources + QStringLiteral("/a.jpg"), "2005:03:07 10:11:12");
    const QString b = MakeExifJpeg(m_sources + QStringLiteral("/b.jpg"), "2005:03:07 18:00:00");
    const Outcome first = import(a, nullptr, nullptr, true);
    ASSERT_EQ(first.result, IMPORT_DONE) << qPrintable(recorder.lastText());
    EXPECT_EQ(first.folderPath, m_folderPath + QStringLiteral("2005年03月07日/"));
    EXPECT_TRUE(first.created);
    const Outcome second = import(b, nullptr, nullptr, true);
    ASSERT_EQ(second.result, IMPORT_DONE);
    EXPECT_FALSE(second.created);
    EXPECT_EQ(second.folderPath, first.folderPath);
    EXPECT_EQ(second.item.FolderNo, first.item.FolderNo);
    EXPECT_NE(first.item.FolderNo, m_root.FolderNo);
    EXPECT_EQ(count(first.item.FolderNo), 2);
    EXPECT_EQ(albumFiles(first.folderPath), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    EXPECT_EQ(count(), 0);
}

// A plain file of the user's lies under the name of one date's folder: each
// picture of that date is refused with the tree's message and the refusal
// naming it, and the run goes on, so that the pictures of other dates, before
// and after them, are all imported into their own date folder. The user's file
// is left as it was.
TEST_F(ImportFileTest, ADateFolderThatCannotBeMadeRefusesOnlyThatDatesFiles)
{
    const QString blocker = m_albumDir + QStringLiteral("/2008年01月02日");
    ASSERT_TRUE(testsupport::WriteBytes(blocker, "the user's notes"));
    QStringList sources;
    QList<bool> blocked;
    for (int i = 0; i < 6; ++i) {
        const bool late = i % 2 == 1;
        blocked << late;
        sources << MakeExifJpeg(m_sources + QStringLiteral("/d%1.jpg").arg(i),
            late ? "2008:01:02 03:04:05" : "2005:03:07 10:11:12");
    }
    MessageRecorder recorder;
    int tried = 0, done = 0, refused = 0;
    for (const QString& source : sources) {
        ++tried;
        // As every importing loop does: a failure ends the run.
        const Outcome o = import(source, nullptr, nullptr, true);
        if (o.result == IMPORT_FAILED)
            break;
        (o.result == IMPORT_DONE ? done : refused) += 1;
    }
    EXPECT_EQ(tried, 6);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(refused, 3);
    ASSERT_EQ(recorder.count(), 6u);
    int at = 0;
    for (int i = 0; i < 6; ++i) {
        if (!blocked[i])
            continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.messages()[size_t(at)].text, QStringLiteral("フォルダの作成に失敗しました。"));
        EXPECT_EQ(recorder.messages()[size_t(at)].caption, QStringLiteral("フォルダの新規作成"));
        EXPECT_EQ(recorder.messages()[size_t(at) + 1].text,
            QStringLiteral("このファイルは日付振り分けインポートができません。\n") + sources[i]);
        at += 2;
    }
    const QString dated = m_albumDir + QStringLiteral("/2005年03月07日");
    EXPECT_EQ(albumFiles(dated),
        (QStringList{QStringLiteral("d0.jpg"), QStringLiteral("d2.jpg"), QStringLiteral("d4.jpg")}));
    EXPECT_EQ(testsupport::ReadBytes(blocker), QByteArray("the user's notes"));
    EXPECT_EQ(count(), 0);
}

// A file that cannot be read as its kind is refused: its message, nothing
// written, and a caller goes on with its next file.
TEST_F(ImportFileTest, FileThatIsNoPictureOfItsKindIsRefused)
{
    const QString text = m_sources + QStringLiteral("/letter.jpg");
    ASSERT_TRUE(testsupport::WriteBytes(text, QByteArray("Dear friend,\n").repeated(200)));
    // A PNG whose head is sound and whose pixel data is not: its kind is known,
    // its picture cannot be loaded.
    const QString damaged = m_sources + QStringLiteral("/damaged.png");
    {
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Gradient(60, 40).save(&out, "PNG"));
        const qsizetype data = png.indexOf("IDAT");
        ASSERT_GT(data, 0);
        for (qsizetype i = data + 6; i < png.size() - 16; ++i)
            png[i] = char(0x5A);
        ASSERT_TRUE(testsupport::WriteBytes(damaged, png));
    }
    // Text under a picture's name is taken as a file of another kind, which gets
    // no thumbnail: refused once it is stored, and removed again. An empty file
    // is refused before anything is written. Each message names the file the
    // user chose (never the copy in the album) and says why.
    const QString empty = m_sources + QStringLiteral("/empty.jpg");
    ASSERT_TRUE(testsupport::WriteBytes(empty, QByteArray()));
    const QString badFormat = QStringLiteral("ファイルの形式が正しくないか、壊れています。");
    const struct {
        QString src;
        QString reason;
    } cases[] = {
        {damaged, badFormat},
        {text, badFormat},
        {empty, QStringLiteral("空のファイルです。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src.toStdString());
        MessageRecorder recorder;
        EXPECT_EQ(import(c.src).result, IMPORT_REFUSED);
        ASSERT_EQ(recorder.count(), 1u);
        EXPECT_EQ(
            recorder.lastText().toStdString(), (kNotImportable + c.src + u'\n' + c.reason).toStdString());
    }
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(albumFiles().isEmpty()) << qPrintable(albumFiles().join(u','));
}

// The page's commit fails (the engine rolls the page back): the stored file goes
// with its rows, and the import fails.
TEST_F(ImportFileTest, FailedPageCommitRemovesTheStoredFile)
{
    MessageRecorder recorder;
    const QString src = m_sources + QStringLiteral("/commit.png");
    ASSERT_TRUE(Gradient(40, 30).save(src, "PNG"));
    sqlite3* engine = db().EngineHandle();
    ASSERT_NE(engine, nullptr);
    // A commit hook that answers "no" turns the page's commit into a rollback.
    sqlite3_commit_hook(
        engine, [](void*) { return 1; }, nullptr);
    const Outcome o = import(src);
    sqlite3_commit_hook(engine, nullptr, nullptr);
    EXPECT_EQ(o.result, IMPORT_FAILED);
    EXPECT_EQ(recorder.lastText(), QStringLiteral("エラーが発生しました。\n処理を中断します。"));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(albumFiles().isEmpty()) << qPrintable(albumFiles().join(u','));
}

// Random bytes written over the album's file while it is in use: no import
// after the watch has seen them reports success, the album is closed with the damage message, and
// the next open keeps every item imported before, from the log beside the file.
TEST_F(ImportFileTest, NoImportIsReportedDoneIntoAnAlbumOverwrittenInUse)
{
    MessageRecorder recorder;
    // The backup the weekly renewal made before this session.
    ASSERT_TRUE(QFile::copy(m_dbPath, BackupDBPath(m_dbPath)));
    ASSERT_TRUE(UseWriteAheadLog(db()));
    QStringList sources;
    for (int i = 0; i < 30; ++i) {
        sources << m_sources + QStringLiteral("/p%1.png").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(Gradient(40 + i, 30).save(sources.last(), "PNG"));
    }
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(import(sources[i]).result, IMPORT_DONE) << qPrintable(recorder.lastText());
    EXPECT_EQ(count(), 20);
    {
        QFile file(m_dbPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray noise(file.size(), '\0');
        QRandomGenerator rng(71);
        for (char& c : noise)
            c = char(rng.generate());
        ASSERT_EQ(file.write(noise), noise.size());
    }
    // The watch judges on a thread of its own: an import committed before its
    // verdict is one the repair keeps. From the verdict on, none is done.
    db().WaitForFileCheck();
    const QStringList storedBefore = albumFiles();
    for (int i = 20; i < 30; ++i)
        EXPECT_NE(import(sources[i]).result, IMPORT_DONE);
    EXPECT_FALSE(db().IsOpen());
    // Nothing of the refused imports stays in the album folder.
    EXPECT_EQ(albumFiles(), storedBefore);
    // Once the failing call has returned, the user is told, the album is
    // repaired and opened again.
    QCoreApplication::processEvents();
    QStringList texts;
    for (const MessageRequest& m : recorder.messages())
        texts << m.text;
    EXPECT_EQ(texts.mid(texts.size() - 2),
        QStringList({QStringLiteral("管理ファイルが何らかの原因で壊れました。復旧作業を行います。"),
            QStringLiteral("管理ファイルを修復しました。")}));
    ASSERT_TRUE(db().IsOpen()) << qPrintable(db().m_strError);
    EXPECT_EQ(count(), 20);
    // Each with its thumbnail.
    for (qint32 no = 1; no <= 20; ++no)
        EXPECT_TRUE(hasThumbnail(no)) << no;
}

// A virtual printer's spool file under a picture's name (its bytes make it one):
// two 200 x 200 black-and-white pages.
static QByteArray TwoPageSpool()
{
    static const char bytes[]
        = "$$TVC Uni1.0_Co1\0_MU1200\0_Rs200,200\0_Sz1200,1200\0_DS_EP_BP_Co1\0_DS_EP_ED";
    return QByteArray(bytes, sizeof bytes - 1);
}

// The folder's limit is tested before a spool file is converted, and the pages
// of a spool file that is not imported do not stay in the work folder.
TEST_F(ImportFileTest, SpoolFileAndTheFolderLimit)
{
    MainFrame().Settings().KankyoShowFolderMax2000 = 10;
    const QString work = g_DesktopManager.GetTmpDir();
    ASSERT_FALSE(work.isEmpty());
    const auto pages = [&] { return QDir(work).entryList({QStringLiteral("NTFORMAT*")}, QDir::Files); };
    // A full folder: refused before the conversion, so a spool file that would
    // not convert gets the limit's message, not the conversion's.
    for (int i = 0; i < 10; ++i) {
        ItemData item;
        item.FolderNo = m_root.FolderNo;
        item.Title = QStringLiteral("row%1").arg(i);
        item.Ext = QStringLiteral("jpg");
        ASSERT_TRUE(db().AddItem(item));
        if (i == 8) {
            // One place left, for a spool file of two pages: converted, then
            // refused, and its pages removed.
            const QString two = m_sources + QStringLiteral("/two.tif");
            ASSERT_TRUE(testsupport::WriteBytes(two, TwoPageSpool()));
            MessageRecorder recorder;
            EXPECT_EQ(import(two).result, IMPORT_FAILED);
            EXPECT_EQ(recorder.lastText().toStdString(), "データの登録は、各フォルダ 10 件までです");
            EXPECT_TRUE(pages().isEmpty()) << qPrintable(pages().join(u','));
            EXPECT_EQ(count(), 9);
        }
    }
    const QString broken = m_sources + QStringLiteral("/broken.tif");
    ASSERT_TRUE(testsupport::WriteBytes(broken, QByteArray("$$TVC Uni1.0_EP")));
    MessageRecorder recorder;
    EXPECT_EQ(import(broken).result, IMPORT_FAILED);
    EXPECT_EQ(recorder.lastText(), QStringLiteral("データの登録は、各フォルダ 10 件までです"));
    EXPECT_TRUE(pages().isEmpty());
    EXPECT_EQ(count(), 10);
    EXPECT_TRUE(albumFiles().isEmpty()) << qPrintable(albumFiles().join(u','));
}

namespace {

// The picture a test draws in black and white: a frame, a diagonal band and a
// block, so that a shift, a turn or an inverted page shows.
bool DrawnBlack(int x, int y, int w, int h)
{
    return x < 4 || y < 4 || x >= w - 4 || y >= h - 4 || std::abs(x - y) < 6
        || (x > w / 2 && y > h / 2 && y < h * 3 / 4);
}

// The picture as a binary portable bitmap.
QByteArray Pbm(int w, int h)
{
    QByteArray out = QByteArray("P4\n") + QByteArray::number(w) + ' ' + QByteArray::number(h) + '\n';
    for (int y = 0; y < h; ++y) {
        QByteArray row((w + 7) / 8, '\0');
        for (int x = 0; x < w; ++x)
            if (DrawnBlack(x, y, w, h))
                row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

// The bytes a netpbm writer makes of the picture; empty when it is missing.
QByteArray NetpbmWrite(const QString& tool, const QString& dir, int w, int h)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return QByteArray();
    const QString pbm = dir + QStringLiteral("/drawn.pbm");
    EXPECT_TRUE(testsupport::WriteBytes(pbm, Pbm(w, h)));
    QProcess p;
    p.start(program, {pbm});
    EXPECT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 0) << tool.toStdString();
    return p.readAllStandardOutput();
}

double ChannelMean(const QImage& image, int channel)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            sum += p[3 * x + channel];
    }
    return sum / (double(rgb.width()) * rgb.height());
}

} // namespace

// The black-and-white formats the imaging layer reads through ImageMagick and
// netpbm, under the endings the format table gives them: each imports, and
// the picture stored shows the drawn pixels.
TEST_F(ImportFileTest, MacPaintGemAndFaxPagesImportWithTheirPixels)
{
    MessageRecorder recorder;
    struct Case {
        const char* tool;
        const char* name;
        int w, h;
    };
    const Case cases[] = {{"pbmtomacp", "paint.mac", 576, 720}, {"pbmtogem", "raster.img", 200, 120},
        {"pbmtog3", "page.fax", 1728, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = NetpbmWrite(QLatin1String(c.tool), m_sources, c.w, c.h);
        if (bytes.isEmpty())
            GTEST_SKIP() << "netpbm missing (scripts/install-deps installs it)";
        const QString src = m_sources + u'/' + QLatin1String(c.name);
        ASSERT_TRUE(testsupport::WriteBytes(src, bytes));
        const Outcome o = import(src);
        ASSERT_EQ(o.result, IMPORT_DONE) << qPrintable(recorder.lastText());
        EXPECT_TRUE(hasThumbnail(o.item.ItemNo));
        CLead stored;
        ASSERT_EQ(stored.LoadFile(m_folderPath + o.item.Title + u'.' + o.item.Ext, 0, 1, 1), 0);
        const QImage image = stored.ToImage();
        ASSERT_EQ(image.size(), QSize(c.w, c.h));
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                wrong += (qGray(image.pixel(x, y)) < 128) != DrawnBlack(x, y, c.w, c.h);
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(recorder.count(), 0u);
}

// A colour PostScript picture without a preview is stored in its colours, and
// the stored picture and its thumbnail show the same ones.
TEST_F(ImportFileTest, AColourPostScriptPictureIsStoredInColour)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        GTEST_SKIP() << "Ghostscript missing (scripts/install-deps installs it)";
    MessageRecorder recorder;
    // Four bars, red, green, blue and yellow, 40 points each: means of 127.5,
    // 127.5 and 63.75.
    const QString src = m_sources + QStringLiteral("/bars.eps");
    ASSERT_TRUE(testsupport::WriteBytes(src,
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 160 100\n%%EndComments\n"
        "1 0 0 setrgbcolor 0 0 40 100 rectfill\n0 1 0 setrgbcolor 40 0 40 100 rectfill\n"
        "0 0 1 setrgbcolor 80 0 40 100 rectfill\n1 1 0 setrgbcolor 120 0 40 100 rectfill\n"
        "showpage\n%%EOF\n"));
    const Outcome o = import(src);
    ASSERT_EQ(o.result, IMPORT_DONE) << qPrintable(recorder.lastText());
    CLead stored;
    ASSERT_EQ(stored.LoadFile(m_folderPath + o.item.Title + u'.' + o.item.Ext, 0, 1, 1), 0);
    const QImage picture = stored.ToImage();
    ASSERT_EQ(picture.size(), QSize(160, 100));
    const double expected[3] = {127.5, 127.5, 63.75};
    QImage thumb;
    ASSERT_TRUE(thumb.loadFromData(o.thumb.ThumbData));
    for (int c = 0; c < 3; ++c) {
        const double mean = ChannelMean(picture, c);
        EXPECT_NEAR(mean, expected[c], 4.0) << "channel " << c;
        EXPECT_NEAR(ChannelMean(thumb, c), mean, 4.0) << "channel " << c;
        RecordProperty("stored mean " + std::to_string(c), std::to_string(mean));
    }
    EXPECT_EQ(recorder.count(), 0u);
}

// A 1-bit picture of two colours other than black and white (a red sign on
// yellow, a solid red field) comes in with its colours under every palette
// preference; a black-and-white one still goes to the fax compression of the
// 1-bit preference.
TEST_F(ImportFileTest, ATwoColourPictureKeepsItsColours)
{
    MessageRecorder recorder;
    const QRgb red = qRgb(255, 0, 0), yellow = qRgb(255, 255, 0);
    const auto drawn = [](const QVector<QRgb>& colours, bool split) {
        QImage img(40, 24, QImage::Format_Mono);
        img.setColorTable(colours);
        img.fill(0);
        if (split)
            for (int y = 0; y < img.height(); ++y)
                for (int x = img.width() / 2; x < img.width(); ++x)
                    img.setPixel(x, y, 1);
        return img;
    };
    const struct {
        const char* name;
        QVector<QRgb> colours;
        bool split;
        int palettePreference;
        const char* ext;
    } cases[] = {
        {"red and yellow, palette as LZW TIFF", {red, yellow}, true, 1, "tif"},
        {"red and yellow, palette as PNG", {red, yellow}, true, 2, "png"},
        {"solid red, palette as LZW TIFF", {red, yellow}, false, 1, "tif"},
        {"solid red, palette kept", {red, yellow}, false, 0, "png"},
        {"black and white, to the fax compression", {qRgb(0, 0, 0), qRgb(255, 255, 255)}, true, 1, "tif"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainFrame().Settings().KankyoImageAutoCmp[0] = 2; // 1-bit: TIFF G4
        MainFrame().Settings().KankyoImageAutoCmp[2] = c.palettePreference;
        const QImage source = drawn(c.colours, c.split);
        const QString src = m_sources + QStringLiteral("/two%1.png").arg(++n);
        ASSERT_TRUE(source.save(src, "PNG"));
        CLead probe;
        ASSERT_EQ(probe.Info().ReadFileInfo(src, 1, 0), 0);
        ASSERT_EQ(probe.Info().InfoBits(), 1) << "a 1-bit file";
        const Outcome o = import(src);
        ASSERT_EQ(o.result, IMPORT_DONE) << qPrintable(recorder.lastText());
        EXPECT_EQ(o.item.Ext, QLatin1String(c.ext));
        const QString stored = m_folderPath + o.item.Title + u'.' + o.item.Ext;
        CLead back;
        ASSERT_EQ(back.LoadFile(stored, 0, 1, 1), 0);
        const QImage picture = back.ToImage();
        ASSERT_EQ(picture.size(), source.size());
        int wrong = 0;
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                wrong += (picture.pixel(x, y) | 0xFF000000u) != (source.pixel(x, y) | 0xFF000000u);
        EXPECT_EQ(wrong, 0);
        if (c.colours.front() == qRgb(0, 0, 0)) {
            ASSERT_EQ(back.Info().ReadFileInfo(stored, 1, 0), 0);
            EXPECT_EQ(back.Info().InfoFormat(), 29) << "TIFF G4";
        }
    }
    EXPECT_EQ(recorder.count(), 0u) << qPrintable(recorder.lastText());
}
