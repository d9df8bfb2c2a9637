// Item thumbnails: sizes, the EXIF thumbnail, bilevel pages, videos and the
// annotations drawn into the picture. Pictures are made by the tests with Qt,
// libtiff, exiv2 and the ffmpeg tool.
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/imaging/annotationdraw.h"
#include "platform/imaging/exifthumb.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/leadex.h"
#include "platform/video/videoframegrabber.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/annotationline.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"
#include "support/camerafaults.h"
#include "support/claimingfiles.h"
#include "support/orientation_fixture.h"
#include "support/peakmemory.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

ItemData PictureItem(qint32 no = 7, const QString& ext = QStringLiteral("png"))
{
    ItemData item;
    item.ItemNo = no;
    item.Title = QStringLiteral("p");
    item.Ext = ext;
    item.ItemType = IT_PICTURE;
    return item;
}

QImage DecodePng(const ThumbData& t)
{
    QImage img;
    img.loadFromData(t.ThumbData, "PNG");
    return img;
}

// The bit depth and colour type of a PNG's header.
int PngBitDepth(const QByteArray& png)
{
    return png.size() > 25 && png.startsWith("\x89PNG") ? uchar(png[24]) : -1;
}

// A new picture in g_WorkImage, filled with one colour.
void MakeWorkPicture(int w, int h, short bits, int xres, int yres, quint32 fill = 0xFFFFFF)
{
    g_WorkImage.SetBackColor(fill);
    ASSERT_EQ(g_WorkImage.CreateBitmap(float(w), float(h), bits), 0);
    g_WorkImage.SetXResolution(short(xres));
    g_WorkImage.SetYResolution(short(yres));
}

TEST(ItemThumbnail, SizesFollowPrintedShape)
{
    const struct {
        int w, h, xres, yres;
        short bits;
        int tw, th;
    } cases[] = {
        {3000, 2000, 72, 72, 24, 210, 140},
        {2000, 3000, 72, 72, 24, 140, 210},
        {640, 480, 72, 72, 24, 111, 83},
        {640, 480, 300, 300, 24, 78, 58},
        {200, 100, 72, 72, 24, 78, 39},
        {800, 600, 10, 10, 24, 78, 58},
        {1728, 1145, 204, 98, 1, 105, 146},
        {2000, 10, 72, 72, 24, 600, 3},
        {640, 480, 72, 72, 8, 111, 83},
        {4, 3, 72, 72, 24, 78, 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.w << "x" << c.h << " at " << c.xres << "x" << c.yres << " bits " << c.bits);
        MakeWorkPicture(c.w, c.h, c.bits, c.xres, c.yres);
        ThumbData t;
        InitThumbData(&t);
        const COleDateTime before = COleDateTime::GetCurrentTime();
        ASSERT_TRUE(MakeItemThumbnail(1, &t, PictureItem(), QString(), 0.0, false));
        EXPECT_EQ(t.ItemNo, 7);
        EXPECT_EQ(t.ThumbSizeX, c.tw);
        EXPECT_EQ(t.ThumbSizeY, c.th);
        const QImage png = DecodePng(t);
        EXPECT_EQ(png.size(), QSize(c.tw, c.th));
        EXPECT_EQ(PngBitDepth(t.ThumbData), 8);
        // Without a path the thumbnail carries the time it was made.
        EXPECT_GE(t.ThumbDateTime.m_dt, before.m_dt - 1.0 / 86400);
    }
}

TEST(ItemThumbnail, RefusalsLeaveTheRowAlone)
{
    MakeWorkPicture(100, 100, 24, 72, 72);
    ThumbData t;
    t.ItemNo = 55;
    t.ThumbSizeX = 9;
    ItemData encrypted = PictureItem();
    encrypted.ExtFlag = 1;
    ItemData document = PictureItem(8, QStringLiteral("txt"));
    document.ItemType = IT_DOCUMENT;
    ItemData sound = PictureItem(9, QStringLiteral("wav"));
    sound.ItemType = IT_SOUND;
    EXPECT_FALSE(MakeItemThumbnail(0, &t, PictureItem(), QString(), 0.0, false));
    EXPECT_FALSE(MakeItemThumbnail(1, &t, encrypted, QString(), 0.0, false));
    EXPECT_FALSE(MakeItemThumbnail(1, &t, document, QString(), 0.0, false));
    EXPECT_FALSE(MakeItemThumbnail(1, &t, sound, QString(), 0.0, false));
    EXPECT_EQ(t.ItemNo, 55);
    EXPECT_EQ(t.ThumbSizeX, 9);
    EXPECT_TRUE(t.ThumbData.isEmpty());

    // A picture file that is missing or broken: no thumbnail, and the row says so.
    const QString dir = testsupport::MakeTempDir();
    ASSERT_TRUE(
        testsupport::WriteBytes(dir + QStringLiteral("/broken.png"), QByteArray("\x89PNG\r\n\x1a\nxx", 10)));
    for (const QString& name : {QStringLiteral("/missing.png"), QStringLiteral("/broken.png")}) {
        ThumbData bad;
        bad.ItemNo = 55;
        EXPECT_FALSE(MakeItemThumbnail(1, &bad, PictureItem(), dir + name, 0.0, false));
        EXPECT_EQ(bad.ItemNo, -1) << qPrintable(name);
        EXPECT_TRUE(bad.ThumbData.isEmpty());
    }
}

// A 1600 x 1200 blue JPEG; with a 160 x 120 red EXIF thumbnail (grey levels only
// when asked) and, when asked, a shooting date in its EXIF block.
QString MakeExifJpeg(const QString& dir, bool withDate, bool greyThumbnail = false)
{
    QImage full(1600, 1200, QImage::Format_RGB32);
    full.fill(QColor(0, 0, 255));
    const QString path = dir + (withDate ? QStringLiteral("/dated") : QStringLiteral("/undated"))
        + (greyThumbnail ? QStringLiteral("-grey.jpg") : QStringLiteral(".jpg"));
    QByteArray jpeg;
    {
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(full.save(&out, "JPEG", 90));
    }
    // Cameras put the EXIF block first: drop the JFIF segment Qt writes there.
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
    EXPECT_TRUE(testsupport::WriteBytes(path, jpeg));
    QImage small(160, 120, QImage::Format_RGB32);
    small.fill(QColor(255, 0, 0));
    if (greyThumbnail) {
        small = QImage(160, 120, QImage::Format_Grayscale8);
        small.fill(QColor(200, 200, 200));
    }
    QByteArray thumb;
    QBuffer buffer(&thumb);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPEG", 90);

    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Orrinda test";
    if (withDate)
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
    Exiv2::ExifThumb(exif).setJpegThumbnail(
        reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
    image->setExifData(exif);
    image->writeMetadata();
    return path;
}

TEST(ItemThumbnail, DatedExifThumbnailIsKeptExactly)
{
    const QString dir = testsupport::MakeTempDir();
    const QString dated = MakeExifJpeg(dir, true);
    const QString undated = MakeExifJpeg(dir, false);
    // A write time with a fraction of a second: the row keeps the whole second.
    QDateTime when = QDateTime::currentDateTime().addSecs(-3600);
    when.setMSecsSinceEpoch(when.toMSecsSinceEpoch() / 1000 * 1000 + 700);
    {
        QFile f(dated);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    ThumbData t;
    InitThumbData(&t);
    ASSERT_TRUE(MakeItemThumbnail(1, &t, PictureItem(3, QStringLiteral("jpg")), dated, 0.0, false));
    EXPECT_EQ(t.ThumbSizeX, 160);
    EXPECT_EQ(t.ThumbSizeY, 120);
    QImage png = DecodePng(t);
    ASSERT_EQ(png.size(), QSize(160, 120));
    EXPECT_GT(qRed(png.pixel(80, 60)), 200); // the thumbnail's red, not the picture's blue
    EXPECT_LT(qBlue(png.pixel(80, 60)), 60);
    QDateTime whole = when;
    whole.setMSecsSinceEpoch(when.toMSecsSinceEpoch() / 1000 * 1000);
    EXPECT_NEAR(t.ThumbDateTime.m_dt, COleDateTime(whole).m_dt, 1e-9);

    // Without a shooting date the whole picture is decoded.
    ThumbData u;
    InitThumbData(&u);
    ASSERT_TRUE(MakeItemThumbnail(1, &u, PictureItem(4, QStringLiteral("jpg")), undated, 0.0, false));
    EXPECT_NE(QSize(u.ThumbSizeX, u.ThumbSizeY), QSize(160, 120));
    EXPECT_EQ(qMax(u.ThumbSizeX, u.ThumbSizeY), u.ThumbSizeX);
    png = DecodePng(u);
    EXPECT_GT(qBlue(png.pixel(png.width() / 2, png.height() / 2)), 200);
}

// A picture turned by its Exif Orientation tag gets an upright thumbnail,
// whether it is made from the camera's Exif thumbnail (stored as the picture's
// rows are) or from the picture itself, for each of the eight tags.
TEST(ItemThumbnail, EveryOrientationGivesAnUprightThumbnail)
{
    const QString dir = testsupport::MakeTempDir();
    for (const bool withExifThumbnail : {true, false}) {
        for (int tag = 1; tag <= 8; ++tag) {
            SCOPED_TRACE(testing::Message() << "tag " << tag << (withExifThumbnail ? " exif" : " decoded"));
            const QString path = dir + QStringLiteral("/o%1%2.jpg").arg(tag).arg(withExifThumbnail);
            ASSERT_TRUE(orientationtest::MakeOrientedJpeg(path, tag, withExifThumbnail));
            ThumbData t;
            InitThumbData(&t);
            ASSERT_TRUE(MakeItemThumbnail(1, &t, PictureItem(9, QStringLiteral("jpg")), path, 0.0, false));
            // The Exif thumbnail keeps its (upright) size; the decoded one has the
            // upright picture's shape.
            if (withExifThumbnail) {
                EXPECT_EQ(QSize(t.ThumbSizeX, t.ThumbSizeY), QSize(48, 32));
            }
            EXPECT_NEAR(double(t.ThumbSizeX) / t.ThumbSizeY, 1.5, 0.05);
            const QImage png = DecodePng(t);
            EXPECT_EQ(png.size(), QSize(t.ThumbSizeX, t.ThumbSizeY));
            EXPECT_EQ(orientationtest::QuadrantsShown(png), orientationtest::kUpright);
        }
    }
}

TEST(ItemThumbnail, BilevelFaxPageBecomesGrey)
{
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/fax.tif");
    const int w = 1728, h = 1145;
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 98.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uchar> row((w + 7) / 8);
    for (int y = 0; y < h; ++y) {
        // Thin black lines of text-like strokes: one pixel on, three off.
        for (int x = 0; x < w; ++x) {
            const bool black = (y / 20) % 2 == 0 && x % 4 == 0;
            if (black)
                row[size_t(x / 8)] |= uchar(0x80 >> (x % 8));
            else
                row[size_t(x / 8)] &= uchar(~(0x80 >> (x % 8)));
        }
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
    }
    TIFFClose(tif);

    ThumbData t;
    InitThumbData(&t);
    ASSERT_TRUE(MakeItemThumbnail(1, &t, PictureItem(5, QStringLiteral("tif")), path, 0.0, false));
    EXPECT_EQ(t.ThumbSizeX, 105);
    EXPECT_EQ(t.ThumbSizeY, 146);
    const QImage png = DecodePng(t).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(105, 146));
    // The strokes average into grey, neither black nor white.
    int greys = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QRgb c = png.pixel(x, y);
            EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
            greys += qGray(c) > 40 && qGray(c) < 230;
        }
    EXPECT_GT(greys, png.width() * png.height() / 8);
}

bool MakeVideo(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-filter_complex"),
            QStringLiteral("color=c=red:s=320x240:r=25:d=2[a];color=c=blue:s=320x240:r=25:d=2[b];"
                           "[a][b]concat=n=2:v=1:a=0,format=yuv420p[o]"),
            QStringLiteral("-map"), QStringLiteral("[o]"), QStringLiteral("-g"), QStringLiteral("10"), path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

TEST(ItemThumbnail, VideoFrameAtPosition)
{
    const QString dir = testsupport::MakeTempDir();
    for (const char* ext : {"avi", "mp4", "mov", "mpg"}) {
        const QString path = dir + QStringLiteral("/v.") + QLatin1String(ext);
        ASSERT_TRUE(MakeVideo(path)) << ext;
        ItemData item = PictureItem(11, QLatin1String(ext));
        item.ItemType = IT_VIDEO;
        for (const double pos : {0.0, 2.5}) {
            ThumbData t;
            InitThumbData(&t);
            ASSERT_TRUE(MakeItemThumbnail(1, &t, item, path, pos, false)) << ext << " " << pos;
            EXPECT_EQ(t.ThumbSizeX, 320);
            EXPECT_EQ(t.ThumbSizeY, 240);
            const QImage png = DecodePng(t);
            ASSERT_EQ(png.size(), QSize(320, 240));
            const QRgb c = png.pixel(160, 120);
            if (pos == 0.0)
                EXPECT_GT(qRed(c), 200) << ext;
            else
                EXPECT_GT(qBlue(c), 200) << ext;
        }
    }
    // A broken video gives no thumbnail and leaves the row alone.
    const QString broken = dir + QStringLiteral("/broken.avi");
    ASSERT_TRUE(testsupport::WriteBytes(broken, QByteArray("RIFF\x10\0\0\0AVI LIST", 16)));
    ItemData item = PictureItem(12, QStringLiteral("avi"));
    item.ItemType = IT_VIDEO;
    ThumbData t;
    t.ItemNo = 99;
    EXPECT_FALSE(MakeItemThumbnail(1, &t, item, broken, 0.0, false));
    EXPECT_EQ(t.ItemNo, 99);
}

// Files of a few kilobytes whose headers claim pictures of hundreds of
// megapixels: a thumbnail of each takes memory for what its data holds, not
// for the claim, and a picture that does not decode leaves the row alone.
TEST(ItemThumbnail, AClaimedHugePictureCostsWhatItsDataHolds)
{
    const QString dir = testsupport::MakeTempDir();
    struct Case {
        const char* name;
        QByteArray bytes;
        qint32 itemType;
    } cases[] = {
        {"raw.avi",
            testsupport::AviClaiming(dir,
                {QStringLiteral("-c:v"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("bgr24")},
                16384, 16000),
            IT_VIDEO},
        {"scans.jpg",
            testsupport::ClaimingSides(testsupport::LibjpegStream(testsupport::TinyPicture(),
                                           testsupport::JpegLayout::SeparateScans, true),
                16384, 16384),
            IT_PICTURE},
        {"progressive.jpg",
            testsupport::ClaimingSides(testsupport::LibjpegStream(testsupport::TinyPicture(),
                                           testsupport::JpegLayout::Progressive, false),
                12000, 9000),
            IT_PICTURE},
        {"baseline.jpg",
            testsupport::ClaimingSides(testsupport::LibjpegStream(testsupport::TinyPicture(),
                                           testsupport::JpegLayout::Interleaved, true),
                16384, 16384),
            IT_PICTURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty()) << "ffmpeg could not make the clip";
        ASSERT_LT(c.bytes.size(), 16 * 1024);
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(testsupport::WriteBytes(path, c.bytes));
        ItemData item = PictureItem(21, QFileInfo(path).suffix());
        item.ItemType = c.itemType;
        ThumbData t;
        InitThumbData(&t);
        t.ItemNo = 99;
        bool made = false;
        const double mib
            = testsupport::PeakGrowthMiB([&] { made = MakeItemThumbnail(1, &t, item, path, 0.0, false); });
        ASSERT_GE(mib, 0) << "the peak of resident memory cannot be set back here";
        EXPECT_LT(mib, 48) << "MiB taken for the thumbnail";
        if (made) {
            // Only a picture that decodes in part: what it holds, the rest filler.
            EXPECT_EQ(c.itemType, IT_PICTURE);
            EXPECT_EQ(t.ItemNo, 21);
            EXPECT_FALSE(DecodePng(t).isNull());
        } else if (c.itemType == IT_VIDEO) {
            EXPECT_EQ(t.ItemNo, 99);
        }
    }
}

// The scan turn the settings ask for, for the test's life.
class ScanTurn
{
public:
    explicit ScanTurn(int direction)
        : m_spin(MainFrame().Settings().KankyoScanSpin)
        , m_direction(MainFrame().Settings().KankyoScanSpinR)
    {
        MainFrame().Settings().KankyoScanSpin = direction >= 0 ? 1 : 0;
        MainFrame().Settings().KankyoScanSpinR = std::max(direction, 0);
    }
    ~ScanTurn()
    {
        MainFrame().Settings().KankyoScanSpin = m_spin;
        MainFrame().Settings().KankyoScanSpinR = m_direction;
    }

private:
    int m_spin, m_direction;
};

// A scan turned as it is taken in: its thumbnail is the turned picture's, as
// the whole picture decoded, turned and reduced gives it, while only what the
// thumbnail needs of it is decoded; a claimed huge scan costs what its data
// holds, as an unturned picture does.
TEST(ItemThumbnail, ATurnedScanIsReducedAsItIsDecoded)
{
    const QString dir = testsupport::MakeTempDir();
    const QImage photo
        = camerafaults::Picture4000(camerafaults::Picture640(QStringLiteral("chelsea.png"), 1));
    ASSERT_FALSE(photo.isNull());
    const QString path = dir + QStringLiteral("/scan.jpg");
    ASSERT_TRUE(photo.save(path, "JPEG", 92));
    const QString claim = dir + QStringLiteral("/claim.jpg");
    ASSERT_TRUE(testsupport::WriteBytes(claim,
        testsupport::ClaimingSides(testsupport::LibjpegStream(testsupport::TinyPicture(),
                                       testsupport::JpegLayout::Interleaved, true),
            16384, 16384)));
    // Settings 0, 1 and 2: a quarter turn each way and a half turn.
    for (const int direction : {0, 1, 2}) {
        SCOPED_TRACE(direction);
        const ScanTurn turn(direction);
        const qint32 angle = ScanRotationAngle();
        ASSERT_NE(angle, 0);
        // The book's way: everything decoded, turned, then reduced.
        CLeadEx whole;
        ASSERT_EQ(whole.LoadImageGuarded(path, 0, 1, 1, 1), 0);
        whole.Rotate(angle, IMG_ROTATE_GROW, 0xFFFFFF);
        int tw = 0, th = 0;
        ComputeThumbSize(int(whole.PictureWidth()), int(whole.PictureHeight()), whole.XResolution(),
            whole.YResolution(), &tw, &th);
        ASSERT_EQ(whole.ResizePicture(float(tw), float(th), IMG_RESIZE_RESAMPLE), 0);
        const QImage expected = whole.ToImage().convertToFormat(QImage::Format_RGB32);

        ThumbData t;
        InitThumbData(&t);
        bool made = false;
        const double mib = testsupport::PeakGrowthMiB(
            [&] { made = MakeItemThumbnail(1, &t, PictureItem(5, QStringLiteral("jpg")), path, 0.0, true); });
        ASSERT_TRUE(made);
        EXPECT_EQ(QSize(t.ThumbSizeX, t.ThumbSizeY), QSize(tw, th));
        const QImage got = DecodePng(t).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), expected.size());
        double squares = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                for (const int shift : {0, 8, 16}) {
                    const double d = int((got.pixel(x, y) >> shift) & 0xFF)
                        - int((expected.pixel(x, y) >> shift) & 0xFF);
                    squares += d * d;
                }
        const double psnr
            = 10 * std::log10(255.0 * 255.0 * 3 * got.width() * got.height() / std::max(squares, 1.0));
        EXPECT_GT(psnr, 30) << "dB against the whole picture turned and reduced";
        // The whole 4000 x 3000 picture holds 46 MiB at 32 bits, twice that turned.
        if (mib >= 0) {
            EXPECT_LT(mib, 40) << "MiB taken for the thumbnail of the 4000 x 3000 scan";
        }

        ThumbData c;
        InitThumbData(&c);
        const double claimMib = testsupport::PeakGrowthMiB(
            [&] { (void)MakeItemThumbnail(1, &c, PictureItem(6, QStringLiteral("jpg")), claim, 0.0, true); });
        ASSERT_GE(claimMib, 0) << "the peak of resident memory cannot be set back here";
        EXPECT_LT(claimMib, 48) << "MiB taken for the thumbnail of a scan claiming 16384 x 16384";
    }
}

// A colourful clip of the test source (moving gradients, text and noise), so
// that its frames need the full palette reduction.
bool MakeColourfulVideo(const QString& path, const QString& size)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=s=%1:r=25:d=0.2").arg(size), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// What a video's thumbnail is by the book: the grabbed frame wrapped as a BMP
// file image, loaded as 24 bits and saved as an 8-bit PNG, through a control of
// its own. The frame's pixels come out as well, right side up.
QByteArray ThumbnailThroughBmp(const QString& path, QImage* frame)
{
    CVideoFrameGrabber grabber;
    if (!grabber.Open(path))
        return {};
    const unsigned char* bits = grabber.GrabFrame(0);
    if (!bits)
        return {};
    const VfgBitmapInfoHeader& h = grabber.m_VideoFormat.bmiHeader;
    QByteArray block(54, '\0');
    uchar* p = reinterpret_cast<uchar*>(block.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(54 + h.biSizeImage), p + 2);
    qToLittleEndian<quint32>(54, p + 10);
    std::memcpy(p + 14, &h, 40);
    block.append(reinterpret_cast<const char*>(bits), qsizetype(h.biSizeImage));
    CLead control;
    if (control.LoadMemory(block, 24, 1, 1, qint32(block.size())) != 0)
        return {};
    *frame = control.ToImage().copy();
    QByteArray png;
    qint32 size = 0;
    if (control.SaveMemory(&png, kThumbFormatPng, 8, 0, &size) != 0)
        return {};
    return png;
}

// The mean over 4 x 4 blocks of each channel's difference, and the worst block.
std::pair<double, double> BlockDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double total = 0, worst = 0;
    int n = 0;
    for (int by = 0; by + 4 <= x.height(); by += 4)
        for (int bx = 0; bx + 4 <= x.width(); bx += 4)
            for (int k = 0; k < 3; ++k) {
                double sum = 0;
                for (int yy = by; yy < by + 4; ++yy)
                    for (int xx = bx; xx < bx + 4; ++xx) {
                        const QRgb c = x.pixel(xx, yy), d = y.pixel(xx, yy);
                        sum += k == 0 ? qRed(c) - qRed(d)
                            : k == 1  ? qGreen(c) - qGreen(d)
                                      : qBlue(c) - qBlue(d);
                    }
                const double e = std::abs(sum / 16.0);
                total += e;
                worst = std::max(worst, e);
                ++n;
            }
    return {n ? total / n : 0.0, worst};
}

// The frame goes into the thumbnail without its BMP file image, a resize to its
// own size or a widening to 32 bits: what is stored stays the same, byte for
// byte, as the book's route makes it: an 8-bit palette PNG of the frame's size,
// whose colours (as the eye sees them, over 4 x 4 blocks) are within 6 levels
// per channel of the frame on average and 48 at worst.
TEST(ItemThumbnail, VideoThumbnailIsTheFrameAsAnEightBitPng)
{
    const QString dir = testsupport::MakeTempDir();
    struct Clip {
        const char* name;
        QString path;
        bool colourful;
    } clips[] = {
        {"colourful", dir + QStringLiteral("/colour.mp4"), true},
        {"odd width", dir + QStringLiteral("/odd.avi"), true},
        {"two flat colours", dir + QStringLiteral("/flat.mpg"), false},
        // Frames of a million pixels or more (2^20) are turned in bands of rows.
        {"just over a million pixels", dir + QStringLiteral("/hd.mp4"), true},
    };
    ASSERT_TRUE(MakeColourfulVideo(clips[0].path, QStringLiteral("480x270")));
    ASSERT_TRUE(MakeColourfulVideo(clips[1].path, QStringLiteral("318x180")));
    ASSERT_TRUE(MakeVideo(clips[2].path));
    ASSERT_TRUE(MakeColourfulVideo(clips[3].path, QStringLiteral("1440x736")));
    static_assert(1440 * 736 > (1 << 20));
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.name);
        QImage frame;
        const QByteArray expected = ThumbnailThroughBmp(clip.path, &frame);
        ASSERT_FALSE(expected.isEmpty());
        ItemData item = PictureItem(21, QStringLiteral("mpg"));
        item.ItemType = IT_VIDEO;
        // Twice: the second thumbnail is made in the buffers the first one left.
        for (int round = 0; round < 2; ++round) {
            ThumbData t;
            InitThumbData(&t);
            ASSERT_TRUE(MakeItemThumbnail(1, &t, item, clip.path, 0.0, false));
            EXPECT_EQ(t.ThumbSizeX, frame.width());
            EXPECT_EQ(t.ThumbSizeY, frame.height());
            EXPECT_EQ(t.ThumbData, expected) << "round " << round;
            EXPECT_EQ(PngBitDepth(t.ThumbData), 8);
            ASSERT_GT(t.ThumbData.size(), 25);
            EXPECT_EQ(uchar(t.ThumbData[25]), 3); // colour type: palette
            const QImage png = DecodePng(t);
            ASSERT_EQ(png.size(), frame.size());
            EXPECT_LE(png.colorCount(), 256);
            const auto [mean, worst] = BlockDifference(png, frame);
            EXPECT_LE(mean, 6.0);
            EXPECT_LE(worst, 48.0);
            if (!clip.colourful) {
                EXPECT_EQ(mean, 0.0); // few colours are kept exactly
            }
            // The work control holds the frame as a 24-bit picture.
            EXPECT_EQ(g_WorkImage.PictureBits(), 24);
            EXPECT_EQ(g_WorkImage.ToImage().convertToFormat(QImage::Format_RGB32),
                frame.convertToFormat(QImage::Format_RGB32));
        }
    }
}

// A copy of the frame that another control took from the work control keeps
// its pixels when the next video's frame is put into the work control at the
// same size.
TEST(ItemThumbnail, NextVideoLeavesACopiedFrameAlone)
{
    const QString dir = testsupport::MakeTempDir();
    const QString first = dir + QStringLiteral("/a.mp4"), second = dir + QStringLiteral("/b.mpg");
    ASSERT_TRUE(MakeVideo(first));
    ASSERT_TRUE(MakeColourfulVideo(second, QStringLiteral("320x240")));
    ItemData item = PictureItem(22, QStringLiteral("mpg"));
    item.ItemType = IT_VIDEO;
    ThumbData t;
    InitThumbData(&t);
    ASSERT_TRUE(MakeItemThumbnail(1, &t, item, first, 0.0, false));
    CLead copy;
    copy.SetPictureHandle(g_WorkImage.PictureHandle());
    const QImage before = copy.ToImage().copy();
    ASSERT_GT(qRed(before.pixel(160, 120)), 200);
    ASSERT_TRUE(MakeItemThumbnail(1, &t, item, second, 0.0, false));
    EXPECT_EQ(copy.ToImage(), before);
    EXPECT_NE(g_WorkImage.ToImage().convertToFormat(QImage::Format_RGB32), before);
}

// ---- Annotations.

// The control's picture as Qt sees it.
QImage PixelsOf(CLead& control)
{
    QByteArray png;
    qint32 size = 0;
    EXPECT_EQ(control.SaveMemory(&png, kThumbFormatPng, 24, 0, &size), 0);
    QImage img;
    img.loadFromData(png, "PNG");
    return img.convertToFormat(QImage::Format_RGB32);
}

AnnotationData Annotation(qint32 kind, int l, int t, int r, int b, quint32 colour)
{
    AnnotationData a;
    a.Kind = kind;
    a.Left = l;
    a.Top = t;
    a.Right = r;
    a.Bottom = b;
    a.Color = colour;
    return a;
}

int CountColour(const QImage& img, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST(AnnotationDraw, EachKindLeavesItsMark)
{
    CLead control;
    control.SetBackColor(0x3264C8); // red 200, green 100, blue 50
    ASSERT_EQ(control.CreateBitmap(200, 150, 24), 0);
    control.SetXResolution(96);
    control.SetYResolution(96);
    const QRgb ground = qRgb(200, 100, 50);

    // Fill, at half scale: (20,20)-(60,60) becomes (10,10)-(30,30), right and bottom excluded.
    EXPECT_EQ(DrawAnnotations(&control, Annotation(AnnRedact, 20, 20, 60, 60, 0xFF0000), 0.5f), 1);
    QImage img = PixelsOf(control);
    EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(29, 29), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(30, 30), ground);

    // Marker: the colour ANDed into the pixels.
    EXPECT_EQ(DrawAnnotations(&control, Annotation(AnnHilite, 40, 0, 80, 20, 0x0FFFF0), 1.0f), 1);
    img = PixelsOf(control);
    EXPECT_EQ(img.pixel(50, 10), qRgb(200 & 0xF0, 100 & 0xFF, 50 & 0x0F));
    EXPECT_EQ(img.pixel(80, 10), ground);

    // Memo with a frame: background filled, black frame on the edge, text inside.
    AnnotationData memo = Annotation(AnnTextBox, 100, 10, 190, 60, 0x000000);
    memo.BackColor = 0x00FF00;
    memo.Flags = AnnMemoFrame;
    memo.PointSize = 200;
    memo.Text = QStringLiteral("Memo text");
    EXPECT_EQ(DrawAnnotations(&control, memo, 1.0f), 1);
    img = PixelsOf(control);
    EXPECT_EQ(img.pixel(100, 30), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(189, 30), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(145, 59), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(185, 55), qRgb(0, 255, 0));
    EXPECT_GT(CountColour(img, QRect(101, 11, 88, 48), qRgb(0, 0, 0)), 20);
    EXPECT_EQ(img.pixel(190, 30), ground);

    // URL: text on a transparent background, in its colour.
    AnnotationData url = Annotation(AnnURL, 0, 80, 120, 120, 0xFF0000);
    url.PointSize = 200;
    url.Text = QStringLiteral("http://example.invalid/");
    EXPECT_EQ(DrawAnnotations(&control, url, 1.0f), 1);
    img = PixelsOf(control);
    EXPECT_GT(CountColour(img, QRect(0, 80, 120, 40), qRgb(0, 0, 255)), 20);
    EXPECT_GT(CountColour(img, QRect(0, 80, 120, 40), ground), 1000);

    // Arrow to the bottom right: the line through the middle, the head's strokes
    // starting 16 pixels back from the tip at ±26.57 degrees about the line.
    AnnotationData arrow = Annotation(AnnPointer, 100, 50, 200, 150, 0x00FFFF);
    arrow.LineWidth = 3;
    EXPECT_EQ(DrawAnnotations(&control, arrow, 1.0f), 1);
    img = PixelsOf(control);
    const QRgb yellow = qRgb(255, 255, 0);
    EXPECT_EQ(img.pixel(150, 100), yellow);
    EXPECT_EQ(img.pixel(192 - 5, 142 - 15), yellow);
    EXPECT_EQ(img.pixel(192 - 15, 142 - 5), yellow);
    EXPECT_EQ(img.pixel(120, 140), ground);

    // Arrow to the top left: strokes go down and right from the tip.
    CLead second;
    second.SetBackColor(0xFFFFFF);
    ASSERT_EQ(second.CreateBitmap(100, 100, 24), 0);
    AnnotationData back = Annotation(AnnPointer, 0, 0, 100, 100, 0x000000);
    back.Flags = AnnHeadTopLeft;
    back.LineWidth = 1;
    EXPECT_EQ(DrawAnnotations(&second, back, 1.0f), 1);
    img = PixelsOf(second);
    EXPECT_EQ(img.pixel(50, 50), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(8 + 5, 8 + 15), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(8 + 15, 8 + 5), qRgb(0, 0, 0));

    // A rectangle that scales to nothing draws nothing; an unknown kind draws
    // nothing but counts as drawn.
    const QImage unchanged = PixelsOf(second);
    EXPECT_EQ(DrawAnnotations(&second, Annotation(AnnRedact, 10, 10, 12, 30, 0), 0.1f), 0);
    EXPECT_EQ(DrawAnnotations(&second, Annotation(AnnRedact, 30, 10, 20, 30, 0), 1.0f), 0);
    EXPECT_EQ(DrawAnnotations(&second, Annotation(9, 10, 10, 50, 50, 0), 1.0f), 1);
    EXPECT_EQ(PixelsOf(second), unchanged);
}

// The current album open in the desktop manager, with annotation rows for items.
class ThumbnailAnnotations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        const QString path
            = testsupport::MakeTempDir(QStringLiteral("album")) + QStringLiteral("/QF_desktop.mdb");
        ASSERT_FALSE(CreateDesktopDB(path, QStringLiteral("Local901.mdb")));
        ASSERT_TRUE(g_DesktopManager.m_db.OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(QStringLiteral("Local901.mdb")), path, false))
            << qPrintable(g_DesktopManager.m_db.m_strError);
    }
    void TearDown() override
    {
        (void)g_DesktopManager.m_db.CloseDatabase(); // tearing down
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
    }
    QString m_savedProgramDir;
    QString m_savedUserDataDir;

    void annotate(qint32 itemNo, const QList<AnnotationData>& list)
    {
        ItemAnnotations rows;
        rows.ItemNo = itemNo;
        for (const AnnotationData& a : list) {
            QString line;
            FormatAnnotationText(a, line);
            rows.Lines << line;
        }
        rows.Lines << QStringLiteral("not,an,annotation"); // skipped
        ASSERT_TRUE(g_DesktopManager.m_db.AddAnnotations(rows));
    }
};

TEST_F(ThumbnailAnnotations, DrawnBeforeTheReduction)
{
    // A 24-bit picture is drawn on at full size: a fill over its left half shows
    // as the left half of the thumbnail.
    annotate(21, {Annotation(AnnRedact, 0, 0, 320, 480, 0x0000FF)});
    MakeWorkPicture(640, 480, 24, 72, 72);
    ThumbData t;
    InitThumbData(&t);
    ASSERT_TRUE(MakeItemThumbnail(1, &t, PictureItem(21), QString(), 0.0, false));
    QImage png = DecodePng(t).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(111, 83));
    EXPECT_GT(qRed(png.pixel(20, 40)), 200);
    EXPECT_LT(qGreen(png.pixel(20, 40)), 60);
    EXPECT_GT(qGreen(png.pixel(90, 40)), 200);

    // An 8-bit picture is first made three times the thumbnail and 24-bit; the
    // annotation follows it there.
    annotate(22, {Annotation(AnnRedact, 0, 0, 320, 480, 0xFF0000)});
    MakeWorkPicture(640, 480, 8, 72, 72);
    InitThumbData(&t);
    ASSERT_TRUE(MakeItemThumbnail(1, &t, PictureItem(22), QString(), 0.0, false));
    png = DecodePng(t).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(111, 83));
    EXPECT_GT(qBlue(png.pixel(20, 40)), 200);
    EXPECT_LT(qRed(png.pixel(20, 40)), 60);
    EXPECT_GT(qRed(png.pixel(90, 40)), 200);

    // On the EXIF route the annotation is scaled by the thumbnail's share of the
    // full width: a fill of the full picture's left half covers the thumbnail's.
    const QString jpeg = MakeExifJpeg(testsupport::MakeTempDir(), true);
    annotate(23, {Annotation(AnnRedact, 0, 0, 800, 1200, 0x00FF00)});
    InitThumbData(&t);
    ASSERT_TRUE(MakeItemThumbnail(1, &t, PictureItem(23, QStringLiteral("jpg")), jpeg, 0.0, false));
    png = DecodePng(t).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(160, 120));
    EXPECT_GT(qGreen(png.pixel(70, 60)), 200);
    EXPECT_GT(qRed(png.pixel(90, 60)), 200);
}

// An EXIF thumbnail of fewer than 24 bits is drawn on at three times its size;
// the stored picture still has the thumbnail's size, which the row states, and
// the annotation keeps its place on the full picture.
TEST_F(ThumbnailAnnotations, GreyExifThumbnailKeepsItsSize)
{
    const QString jpeg = MakeExifJpeg(testsupport::MakeTempDir(), true, true);
    CLead thumbInfo;
    QByteArray block;
    qsizetype size = 0;
    QString date;
    ASSERT_EQ(ExtractExifThumbToDib(jpeg, block, size, date, EXIF_MODE_DATE_AND_THUMB), EXIF_OK);
    ASSERT_EQ(thumbInfo.LoadMemory(block, 0, 1, 1, qint32(size)), 0);
    ASSERT_LT(thumbInfo.PictureBits(), 24); // the case under test

    // A fill over the full picture's top left quarter (800 x 600 of 1600 x 1200).
    annotate(24, {Annotation(AnnRedact, 0, 0, 800, 600, 0x00FF00)});
    ThumbData t;
    InitThumbData(&t);
    ASSERT_TRUE(MakeItemThumbnail(1, &t, PictureItem(24, QStringLiteral("jpg")), jpeg, 0.0, false));
    EXPECT_EQ(QSize(t.ThumbSizeX, t.ThumbSizeY), QSize(160, 120));
    const QImage png = DecodePng(t).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(160, 120));
    EXPECT_GT(qGreen(png.pixel(40, 30)), 200);
    EXPECT_LT(qRed(png.pixel(40, 30)), 60);
    for (const QPoint p : {QPoint(120, 30), QPoint(40, 90), QPoint(120, 90)})
        EXPECT_NEAR(qGray(png.pixel(p)), 200, 30) << p.x() << "," << p.y();
}

// The annotations drawn are those of the album passed, not the current album's
// item of the same number.
TEST_F(ThumbnailAnnotations, AnnotationsComeFromTheItemsAlbum)
{
    annotate(25, {Annotation(AnnRedact, 0, 0, 640, 480, 0x0000FF)});
    const QString otherPath
        = testsupport::MakeTempDir(QStringLiteral("album")) + QStringLiteral("/QF_desktop.mdb");
    ASSERT_FALSE(CreateDesktopDB(otherPath, QStringLiteral("Local902.mdb")));
    CdbDatabase other;
    ASSERT_TRUE(other.OpenDatabase(
        QStringLiteral("host:tester"), LocalDBPath(QStringLiteral("Local902.mdb")), otherPath, false))
        << qPrintable(other.m_strError);
    const struct {
        CdbDatabase* db;
        QRgb centre;
    } cases[] = {{&other, qRgb(255, 255, 255)}, {nullptr, qRgb(255, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db ? "other album" : "current album");
        MakeWorkPicture(640, 480, 24, 72, 72);
        ThumbData t;
        InitThumbData(&t);
        ASSERT_TRUE(MakeItemThumbnail(1, &t, PictureItem(25), QString(), 0.0, false, c.db));
        const QImage png = DecodePng(t).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(png.pixel(55, 41), c.centre);
    }
    // A video of another album cannot be found by its number: it needs its path.
    ItemData video = PictureItem(25, QStringLiteral("avi"));
    video.ItemType = IT_VIDEO;
    ThumbData t;
    t.ItemNo = 77;
    EXPECT_FALSE(MakeItemThumbnail(1, &t, video, QString(), 0.0, false, &other));
    EXPECT_EQ(t.ItemNo, 77);
    EXPECT_TRUE(other.CloseDatabase());
}

} // namespace
