// The EXIF thumbnail reader: real camera-style files made with exiv2, and
// hand-built TIFF structures for the uncompressed thumbnails and the broken cases.
#include "platform/imaging/exifthumb.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using testsupport::MakeTempDir;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// --- fixtures ----------------------------------------------------------------------

QByteArray jpegOf(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return bytes;
}

// The JPEG without its JFIF segment, so that an EXIF segment can come first.
QByteArray withoutJfif(QByteArray jpeg)
{
    // Bytes 0 and 1 are the SOI marker, so the first segment's marker stands at 2 and its
    // big-endian length at 4. The length counts its own two bytes but not the marker, hence 2 +
    // len: a length of 16 removes 18 bytes. A JPEG that starts with another segment is returned
    // unchanged.
    if (uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0) {
        const int len = (uchar(jpeg[4]) << 8) | uchar(jpeg[5]);
        jpeg.remove(2, 2 + len);
    }
    return jpeg;
}

// Wraps a TIFF structure in an APP1 segment. The 16-bit length covers itself (2), the identifier
// (6) and the TIFF bytes, so the TIFF part may have at most 65527 bytes.
QByteArray app1(const QByteArray& tiff)
{
    QByteArray seg("\xFF\xE1", 2);
    const int len = int(2 + 6 + tiff.size());
    seg.append(char((len >> 8) & 0xFF)).append(char(len & 0xFF));
    // The explicit length 6 keeps both NUL bytes of the identifier, which a plain C string would
    // lose.
    seg.append("Exif\0\0", 6).append(tiff);
    return seg;
}

// SOI, the EXIF segment with the TIFF bytes, then the rest of the file.
QByteArray exifFile(const QByteArray& tiff, const QByteArray& body = QByteArray("\xFF\xD9", 2))
{
    // The TIFF header lands at file byte 12: SOI 2, marker 2, length 2, identifier 6. The tests
    // that patch bytes in a finished file count from there.
    return QByteArray("\xFF\xD8", 2) + app1(tiff) + body;
}

// The TIFF structure of EXIF as exiv2 encodes it.
QByteArray exiv2Tiff(bool littleEndian, const QByteArray& thumb, const char* date)
{
    Exiv2::ExifData ed;
    ed["Exif.Image.Make"] = "Orrinda test";
    // Without a date an exposure time is written instead, so the EXIF directory still exists and
    // it is the date alone that is absent.
    if (date)
        ed["Exif.Photo.DateTimeOriginal"] = date;
    else
        ed["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60);
    // An empty thumb sets no thumbnail at all, which gives the files for the no-thumbnail results.
    if (!thumb.isEmpty()) {
        Exiv2::ExifThumb t(ed);
        t.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumb.constData()), long(thumb.size()));
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, littleEndian ? Exiv2::littleEndian : Exiv2::bigEndian, ed);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

// Puts the EXIF segment in front of a 64 × 48 picture. The picture loses its JFIF segment and its
// own SOI, because exifFile writes the SOI itself.
QByteArray cameraJpeg(bool littleEndian, const QByteArray& thumb, const char* date)
{
    const QByteArray body = withoutJfif(jpegOf(64, 48, qRgb(40, 90, 160)));
    return exifFile(exiv2Tiff(littleEndian, thumb, date), body.mid(2));
}

// A hand-built TIFF structure: IFD0 (with a pointer to the EXIF directory when
// that has entries), the EXIF directory, the thumbnail directory, then the values.
struct TEntry {
    // The defaults let the tables below leave out the value, the blob or both. A non-empty blob
    // wins over value_, which build then replaces by the blob's offset.
    TEntry(quint16 tag_, quint16 type_, quint32 count_, quint32 value_ = 0, QByteArray blob_ = {})
        : tag(tag_)
        , type(type_)
        , count(count_)
        , value(value_)
        , blob(std::move(blob_))
    {
    }
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 value;
    QByteArray blob; // when set: stored in the value area, value = its offset
};

// Writes TIFF structures in the byte order fixed at construction. Every number has to go through
// u16 or u32 of the same builder, also when a test patches a finished file, or the two orders
// would mix.
class TiffBuilder
{
public:
    explicit TiffBuilder(bool le)
        : m_le(le)
    {
    }

    QByteArray u16(std::initializer_list<quint16> vs) const
    {
        QByteArray b;
        for (quint16 v : vs)
            m_le ? b.append(char(v & 0xFF)).append(char(v >> 8))
                 : b.append(char(v >> 8)).append(char(v & 0xFF));
        return b;
    }
    QByteArray u32(std::initializer_list<quint32> vs) const
    {
        QByteArray b;
        // The shift picks the byte to write: little-endian goes 0, 8, 16, 24 and big-endian 24,
        // 16, 8, 0.
        for (quint32 v : vs)
            for (int i = 0; i < 4; ++i)
                b.append(char((v >> (8 * (m_le ? i : 3 - i))) & 0xFF));
        return b;
    }
    // A SHORT value stored in the value field: its bytes come first.
    quint32 shortField(quint16 v) const { return m_le ? v : quint32(v) << 16; }
    // Two SHORT values in the value field.
    quint32 shortPair(quint16 a, quint16 b) const
    {
        // The result is meant to be written by u32. For (2, 1) big-endian gives 0x00020001 and the
        // bytes 00 02 00 01; little-endian gives 0x00010002 and the bytes 02 00 01 00. Both read
        // as 2, then 1.
        return m_le ? a | (quint32(b) << 16) : (quint32(a) << 16) | b;
    }

    // Laid out as cameras do: IFD0, the EXIF directory and their values, then the
    // thumbnail directory and its values.
    QByteArray build(const std::vector<TEntry>& ifd0in, const std::vector<TEntry>& exif,
        const std::vector<TEntry>& ifd1, quint32 ifd0Offset = 8) const
    {
        // A copy, because the pointer to the EXIF directory is added to it. That entry starts with
        // value 0 as a placeholder, since the offset is not known before the sizes are.
        std::vector<TEntry> ifd0 = ifd0in;
        if (!exif.empty())
            ifd0.push_back({34665, 4, 1});
        // A directory takes 2 bytes for the entry count, 12 for each entry and 4 for the offset of
        // the next directory. An absent one takes no room.
        auto size
            = [](const std::vector<TEntry>& d) { return quint32(d.empty() ? 0 : 2 + 12 * d.size() + 4); };
        auto blobs = [](const std::vector<TEntry>& d) {
            quint32 n = 0;
            for (const TEntry& e : d)
                n += quint32(e.blob.size());
            return n;
        };
        // All offsets are worked out before anything is written. With no entries passed for IFD0
        // and a dateDir: IFD0 at 8 has 18 bytes, the EXIF directory at 26 has 18, the values start
        // at 44 with 20 bytes of date, and the thumbnail directory comes at 64.
        const quint32 exifOffset = ifd0Offset + size(ifd0);
        const quint32 headData = exifOffset + size(exif);
        const quint32 ifd1Offset = headData + blobs(ifd0) + blobs(exif);
        // Returns the bytes of one directory and appends its blobs to data. dataOffset moves on by
        // the size of each blob, so it must start at the offset where data will finally be placed.
        auto directory
            = [&](const std::vector<TEntry>& d, quint32 next, quint32& dataOffset, QByteArray& data) {
                  QByteArray b = u16({quint16(d.size())});
                  for (const TEntry& e : d) {
                      quint32 value = e.value;
                      // The placeholder is recognised by its tag, its value 0 and its empty blob.
                      // A test that passes its own non-zero pointer keeps it.
                      if (e.tag == 34665 && e.blob.isEmpty() && e.value == 0)
                          value = exifOffset;
                      if (!e.blob.isEmpty()) {
                          value = dataOffset;
                          dataOffset += quint32(e.blob.size());
                          data += e.blob;
                      }
                      b += u16({e.tag, e.type}) + u32({e.count}) + u32({value});
                  }
                  return b + u32({next});
              };
        QByteArray out = (m_le ? QByteArray("II") : QByteArray("MM")) + u16({42}) + u32({ifd0Offset});
        // An ifd0Offset above 8 leaves a gap of zeros behind the 8-byte header; a smaller one
        // would give a negative count.
        out.append(QByteArray(int(ifd0Offset) - 8, '\0'));
        // The same cursor and value buffer serve IFD0 and the EXIF directory, so their blobs
        // follow each other in one area behind both directories. Writing IFD0 first matches the
        // order in which the offsets are handed out.
        quint32 cursor = headData;
        QByteArray headValues;
        out += directory(ifd0, ifd1.empty() ? 0 : ifd1Offset, cursor, headValues);
        if (!exif.empty())
            out += directory(exif, 0, cursor, headValues);
        out += headValues;
        if (!ifd1.empty()) {
            // The output has now reached ifd1Offset. The thumbnail directory's values start right
            // behind its own entries, so the cursor is set anew.
            cursor = ifd1Offset + size(ifd1);
            QByteArray thumbValues;
            out += directory(ifd1, 0, cursor, thumbValues);
            out += thumbValues;
        }
        return out;
    }

    // The EXIF directory with a date.
    std::vector<TEntry> dateDir(const char* date = "2021:02:03 04:05:06") const
    {
        // The count of 20 is the 19 characters of the date and the closing NUL. Exactly 19 bytes
        // are copied, so the text passed in must have at least that many.
        return {{36867, 2, 20, 0, QByteArray(date, 19) + '\0'}};
    }

private:
    bool m_le;
};

// Each channel changes at its own rate with x and y, so swapped channels, rows or columns show up
// as wrong pixels.
QRgb rgbPattern(int x, int y)
{
    return qRgb((x * 7) & 0xFF, (y * 11) & 0xFF, ((x + y) * 3) & 0xFF);
}

// Rows run from the top with no padding, three bytes a pixel in the order red, green, blue. 160 ×
// 120 pixels give 57600 bytes.
QByteArray rgbStrip(int w, int h)
{
    QByteArray s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = rgbPattern(x, y);
            s.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    return s;
}

// The tags of an uncompressed RGB thumbnail whose strip is `strip`.
std::vector<TEntry> rgbIfd(const TiffBuilder& t, int w, int h, const QByteArray& strip)
{
    // Three SHORT values take 6 bytes and a rational takes 8, more than the 4-byte value field
    // holds, so they are given as blobs. The strip is the blob of tag 273 for another reason: the
    // builder then fills in its offset. Tag 279 must carry the same strip's length.
    return {
        {256, 4, 1, quint32(w)},
        {257, 4, 1, quint32(h)},
        {258, 3, 3, 0, t.u16({8, 8, 8})},
        {259, 3, 1, t.shortField(1)},
        {262, 3, 1, t.shortField(2)},
        {273, 4, 1, 0, strip},
        {277, 3, 1, t.shortField(3)},
        {278, 4, 1, quint32(h)},
        {279, 4, 1, quint32(strip.size())},
        {282, 5, 1, 0, t.u32({72, 1})},
        {283, 5, 1, 0, t.u32({144, 2})},
        {284, 3, 1, t.shortField(1)},
        {296, 3, 1, t.shortField(2)},
    };
}

struct Result {
    int code = 0;
    QString date;
    QByteArray block;
};

Result toDib(const QString& path, int mode)
{
    Result r;
    // No block has the size -1, so the comparison below fails if the call leaves size untouched.
    qsizetype size = -1;
    r.code = ExtractExifThumbToDib(path, r.block, size, r.date, mode);
    if (r.code == EXIF_OK && !r.block.isEmpty()) {
        EXPECT_EQ(size, r.block.size());
    }
    return r;
}

// Returns the path of the written file. The name matters to the tests, because the reader judges
// the extension too. A failed write is reported without stopping, as the fatal assertions of gtest
// need a void function.
QString writeFixture(const QByteArray& bytes, const QString& name = QStringLiteral("photo.jpg"))
{
    const QString path = MakeTempDir(QStringLiteral("exif")) + QLatin1Char('/') + name;
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
}

// --- embedded JPEG thumbnails -----------------------------------------------------

TEST(ExifThumb, EmbeddedJpegThumbnailComesOutByteForByteInBothByteOrders)
{
    // The thumbnail differs from the main picture in size and colour, so returning the wrong one
    // of the two cannot pass.
    const QByteArray thumb = jpegOf(16, 12, qRgb(200, 30, 30));
    for (bool le : {true, false}) {
        SCOPED_TRACE(le ? "II" : "MM");
        const QString path = writeFixture(cameraJpeg(le, thumb, "2023:04:05 06:07:08"));

        Result all = toDib(path, EXIF_MODE_DATE_AND_THUMB);
        EXPECT_EQ(all.code, EXIF_OK);
        EXPECT_EQ(all.date, QStringLiteral("2023:04:05"));
        EXPECT_EQ(all.block, thumb);

        const QString outDir = MakeTempDir(QStringLiteral("exifout"));
        // folder goes in as the output folder and comes back as the full path of the file written.
        QString folder = outDir;
        QString date;
        ASSERT_EQ(
            ExtractExifThumbToBmp(path, QStringLiteral("thumb"), folder, date, EXIF_MODE_DATE_AND_THUMB),
            EXIF_OK);
        EXPECT_EQ(folder, outDir + QStringLiteral("/thumb.jpg"));
        EXPECT_EQ(ReadBytes(folder), thumb);
        EXPECT_EQ(date, QStringLiteral("2023:04:05"));
        // Hidden files are listed as well, so a temporary file left beside the thumbnail would be
        // noticed.
        EXPECT_EQ(
            QDir(outDir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("thumb.jpg")});

        // Writing again replaces the file.
        EXPECT_TRUE(WriteBytes(folder, QByteArray(100000, 'x')));
        // The call before replaced folder by a file path, so it has to be set back to the folder.
        folder = outDir;
        ASSERT_EQ(
            ExtractExifThumbToBmp(path, QStringLiteral("thumb"), folder, date, EXIF_MODE_THUMB), EXIF_OK);
        // The file held 100000 bytes before the call. If it were overwritten without being
        // shortened, the old tail would still follow the thumbnail.
        EXPECT_EQ(ReadBytes(folder), thumb);

        EXPECT_EQ(toDib(path, EXIF_MODE_TEST).code, EXIF_OK);
        Result dateOnly = toDib(path, EXIF_MODE_DATE);
        EXPECT_EQ(dateOnly.code, EXIF_OK);
        EXPECT_EQ(dateOnly.date, QStringLiteral("2023:04:05"));
        EXPECT_TRUE(dateOnly.block.isEmpty());
    }
}

TEST(ExifThumb, MissingDateOrThumbnailGivesTheModesResults)
{
    const QByteArray thumb = jpegOf(16, 12, qRgb(0, 128, 0));
    const QString noDate = writeFixture(cameraJpeg(true, thumb, nullptr));
    const QString noThumb = writeFixture(cameraJpeg(true, {}, "2020:01:02 03:04:05"));
    // The table fixes the order of the checks when both are wanted. Without a date the call ends
    // with EXIF_NO_DATE and gives no thumbnail, though there is one; without a thumbnail the date
    // is still handed out beside the error code. Mode 7 gives the same result as EXIF_MODE_THUMB.
    struct Case {
        const QString& path;
        int mode;
        int code;
        bool thumb;
        const char* date;
    } cases[] = {
        {noDate, EXIF_MODE_DATE_AND_THUMB, EXIF_NO_DATE, false, ""},
        {noDate, EXIF_MODE_DATE, EXIF_NO_DATE, false, ""},
        {noDate, EXIF_MODE_THUMB, EXIF_OK, true, ""},
        {noDate, 7, EXIF_OK, true, ""},
        {noThumb, EXIF_MODE_DATE_AND_THUMB, EXIF_NO_THUMBNAIL, false, "2020:01:02"},
        {noThumb, EXIF_MODE_DATE, EXIF_OK, false, "2020:01:02"},
        {noThumb, EXIF_MODE_THUMB, EXIF_NO_THUMBNAIL, false, ""},
        {noThumb, EXIF_MODE_TEST, EXIF_OK, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path.toStdString() << " mode " << c.mode);
        const Result r = toDib(c.path, c.mode);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.block, c.thumb ? thumb : QByteArray());
        EXPECT_EQ(r.date, QString::fromLatin1(c.date));
    }
}

TEST(ExifThumb, FilesThatAreNotReadableExifAreRefused)
{
    const QByteArray good = cameraJpeg(true, jpegOf(8, 8, qRgb(1, 2, 3)), "2023:04:05 06:07:08");
    // Everything from the TIFF header on, with the picture data still behind it. The offsets
    // inside count from the header, so the structure stays valid when wrapped again.
    const QByteArray tiff = good.mid(12);

    // An EXIF segment after the picture's tables is no longer among the leading
    // application segments.
    const QByteArray plain = withoutJfif(jpegOf(8, 8, qRgb(0, 0, 0)));
    // With the JFIF segment gone the quantisation table must come first, or the cut computed next
    // would be in the wrong place.
    ASSERT_EQ(uchar(plain[3]), 0xDB);
    // The end of that table segment: SOI and marker take 4 bytes and the length counts the rest. A
    // length of 67 gives 71.
    const int dqt = 4 + ((uchar(plain[4]) << 8) | uchar(plain[5]));
    const QByteArray afterTables = plain.left(dqt) + app1(tiff) + plain.mid(dqt);

    QByteArray badOrder = good;
    badOrder[12] = 'X';
    badOrder[13] = 'X';
    // Bytes 16 to 19 hold the offset of IFD0: the TIFF header starts at 12 and the order mark and
    // the number 42 take 4 bytes.
    QByteArray zeroIfd0 = good;
    zeroIfd0.replace(16, 4, QByteArray(4, '\0'));

    // The two cut files mark a border: 13 bytes leave half of the byte-order mark, which is a bad
    // byte order, while 14 leave it whole but nothing to read behind it, which is not EXIF. Of the
    // names, photo.Jpg is refused although its content is good.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* name;
        int code;
    } cases[] = {
        {"mixed-case extension", good, "photo.Jpg", EXIF_NOT_EXIF},
        {"no jpeg extension", good, "photo.tif", EXIF_NOT_EXIF},
        {"EXIF after the quantisation tables", afterTables, "photo.jpg", EXIF_NOT_EXIF},
        {"bad byte order", badOrder, "photo.JPG", EXIF_BAD_BYTE_ORDER},
        {"IFD0 offset 0", zeroIfd0, "photo.jpeg", EXIF_NOT_EXIF},
        {"empty file", QByteArray(), "photo.JPEG", EXIF_NOT_EXIF},
        {"ends inside the byte-order mark", good.left(13), "photo.jpg", EXIF_BAD_BYTE_ORDER},
        {"ends after the byte-order mark", good.left(14), "photo.jpg", EXIF_NOT_EXIF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFixture(c.bytes, QString::fromLatin1(c.name));
        // These refusals concern the file as a whole, so the code must not depend on what the
        // caller wanted.
        for (int mode : {0, 1, 2, 3})
            EXPECT_EQ(toDib(path, mode).code, c.code) << "mode " << mode;
    }
    // A file that cannot be opened has its own code, apart from one that opens but holds no EXIF.
    EXPECT_EQ(toDib(MakeTempDir() + QStringLiteral("/missing.jpg"), 0).code, EXIF_IO_ERROR);
}

TEST(ExifThumb, ExifSegmentIsFoundAmongTheLeadingApplicationSegments)
{
    const QByteArray thumb = jpegOf(16, 12, qRgb(200, 10, 10));
    const QByteArray tiff = exiv2Tiff(true, thumb, "2019:08:07 06:05:04");
    const QByteArray jfif = jpegOf(64, 48, qRgb(40, 90, 160));
    ASSERT_EQ(uchar(jfif[3]), 0xE0);
    // The first byte behind the JFIF segment; a length of 16 gives 20. The segments under test are
    // inserted at this point.
    const int app0 = 4 + ((uchar(jfif[4]) << 8) | uchar(jfif[5]));
    const QByteArray soiJfif = jfif.left(app0);
    const QByteArray rest = jfif.mid(app0);
    // Builds a segment of any marker; the length counts its own two bytes and the payload.
    auto segment = [](uchar marker, const QByteArray& payload) {
        const int len = int(payload.size()) + 2;
        return QByteArray(1, '\xFF') + char(marker) + char(len >> 8) + char(len & 0xFF) + payload;
    };
    // XMP uses the same marker as EXIF, so the reader has to compare the identifier and go on to
    // the next segment when it differs. The explicit size keeps the NUL inside the text.
    const QByteArray xmp = segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34));
    // The last two rows break the chain of lengths: 0xFFF0 promises 65520 bytes where 64 follow,
    // and a length of 1 does not even cover the length field. In the second one a good EXIF
    // segment follows, yet it must not be found.
    struct Case {
        const char* what;
        QByteArray bytes;
        int code;
    } cases[] = {
        {"JFIF then EXIF", soiJfif + app1(tiff) + rest, EXIF_OK},
        {"JFIF, comment, ICC profile, then EXIF",
            soiJfif + segment(0xFE, "scanner") + segment(0xE2, QByteArray("ICC_PROFILE\0", 12)) + app1(tiff)
                + rest,
            EXIF_OK},
        {"an XMP segment before the EXIF one", soiJfif + xmp + app1(tiff) + rest, EXIF_OK},
        {"a segment length that runs past the end",
            soiJfif + QByteArray("\xFF\xE2\xFF\xF0", 4) + QByteArray(64, 'x'), EXIF_NOT_EXIF},
        {"a segment length below 2", soiJfif + QByteArray("\xFF\xE2\x00\x01", 4) + app1(tiff) + rest,
            EXIF_NOT_EXIF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFixture(c.bytes);
        const Result r = toDib(path, EXIF_MODE_DATE_AND_THUMB);
        EXPECT_EQ(r.code, c.code);
        if (c.code != EXIF_OK)
            continue;
        EXPECT_EQ(r.block, thumb);
        EXPECT_EQ(r.date, QStringLiteral("2019:08:07"));
        EXPECT_EQ(toDib(path, EXIF_MODE_TEST).code, EXIF_OK);
    }
}

TEST(ExifThumb, OutputFileProblemsAreReported)
{
    const QByteArray thumb = jpegOf(8, 8, qRgb(9, 9, 9));
    const QString path = writeFixture(cameraJpeg(true, thumb, "2023:04:05 06:07:08"));
    QString date;
    QString folder = MakeTempDir() + QStringLiteral("/no/such/folder");
    // A folder that does not exist is an error; it is not created.
    EXPECT_EQ(ExtractExifThumbToBmp(path, QStringLiteral("t"), folder, date, 0), EXIF_IO_ERROR);
    // The base name is a file name: a separator would write outside the folder.
    const QString dir = MakeTempDir(QStringLiteral("exifout"));
    // The folder has to exist: otherwise the call would fail for want of a folder and prove
    // nothing about the name.
    QDir(dir).mkdir(QStringLiteral("sub"));
    folder = dir + QStringLiteral("/sub");
    EXPECT_EQ(ExtractExifThumbToBmp(path, QStringLiteral("../escaped"), folder, date, 0), EXIF_IO_ERROR);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/escaped.jpg")));
    // After a failure folder still holds what the caller passed in.
    EXPECT_EQ(folder, dir + QStringLiteral("/sub"));
}

// --- uncompressed thumbnails --------------------------------------------------------

TEST(ExifThumb, UncompressedRgbThumbnailBecomesABottomUpBmp)
{
    const int w = 160, h = 120;
    for (bool le : {true, false}) {
        SCOPED_TRACE(le ? "II" : "MM");
        TiffBuilder t(le);
        // IFD0 gets an entry of its own ahead of the EXIF pointer, so the pointer is not the first
        // entry here.
        const QByteArray tiff
            = t.build({{271, 2, 4, 0x00545345}}, t.dateDir(), rgbIfd(t, w, h, rgbStrip(w, h)));
        const QString path = writeFixture(exifFile(tiff));

        const Result r = toDib(path, EXIF_MODE_DATE_AND_THUMB);
        ASSERT_EQ(r.code, EXIF_OK);
        EXPECT_EQ(r.date, QStringLiteral("2021:02:03"));
        // 14 bytes of file header, 40 of bitmap header and 120 rows of 480 bytes, 57654 in all.
        // 160 × 3 is already a multiple of 4, so the rows need no padding.
        ASSERT_EQ(r.block.size(), 54 + h * 480);
        const auto* b = reinterpret_cast<const uchar*>(r.block.constData());
        EXPECT_EQ(r.block.left(2), QByteArray("BM"));
        EXPECT_EQ(ReadU32(b + 2), quint32(54 + h * 480));
        EXPECT_EQ(ReadU32(b + 10), 54u);
        // A positive height marks the rows as stored from the bottom up.
        EXPECT_EQ(qint32(ReadU32(b + 22)), h);
        EXPECT_EQ(ReadU16(b + 28), 24);
        EXPECT_EQ(ReadU32(b + 34), 0u);
        // BMP counts pixels per metre: 72 / 0.0254 is 2834.6, cut to 2834.
        EXPECT_EQ(ReadU32(b + 38), 2834u); // 72 dpi
        EXPECT_EQ(ReadU32(b + 42), 2834u); // 144/2 dpi
        // The first stored row is the thumbnail's last row, blue green red.
        const QRgb last = rgbPattern(0, h - 1);
        // rgbPattern(0, 119) is red 0, green 29 (1309 & 0xFF) and blue 101 (357 & 0xFF), so the
        // bytes are 101, 29, 0.
        EXPECT_EQ(b[54], qBlue(last));
        EXPECT_EQ(b[55], qGreen(last));
        EXPECT_EQ(b[56], qRed(last));

        // Qt's own BMP reader decodes the block as an independent check of header and row order.
        const QImage img = QImage::fromData(r.block, "BMP");
        ASSERT_EQ(img.size(), QSize(w, h));
        // Wrong pixels are counted, so a fault gives one message instead of up to 19200.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += (img.pixel(x, y) & 0xFFFFFF) != (rgbPattern(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);

        QString folder = MakeTempDir(QStringLiteral("exifout"));
        QString date;
        ASSERT_EQ(ExtractExifThumbToBmp(path, QStringLiteral("t"), folder, date, EXIF_MODE_THUMB), EXIF_OK);
        // The extension follows the kind of thumbnail: .bmp for an uncompressed one, .jpg for an
        // embedded JPEG.
        EXPECT_TRUE(folder.endsWith(QStringLiteral("/t.bmp")));
        EXPECT_EQ(ReadBytes(folder), r.block);
    }
}

// One YCbCr data unit per entry: h × v luminance bytes, Cb, Cr.
QByteArray ycbcrStrip(const std::vector<std::vector<int>>& units)
{
    QByteArray s;
    for (const auto& u : units)
        for (int v : u)
            s.append(char(v));
    return s;
}

std::vector<TEntry> ycbcrIfd(
    const TiffBuilder& t, int w, int h, quint16 sh, quint16 sv, const QByteArray& strip)
{
    // Neither bits per sample nor conversion coefficients (529) are given, so the reader has to
    // manage with defaults. Tag 530 holds the samples a unit has across and down.
    return {
        {256, 3, 1, t.shortField(quint16(w))},
        {257, 3, 1, t.shortField(quint16(h))},
        {259, 3, 1, t.shortField(1)},
        {262, 3, 1, t.shortField(6)},
        {273, 4, 1, 0, strip},
        {277, 3, 1, t.shortField(3)},
        {278, 3, 1, t.shortField(quint16(h))},
        {279, 4, 1, quint32(strip.size())},
        {530, 3, 2, t.shortPair(sh, sv)},
        {531, 3, 1, t.shortField(2)},
    };
}

TEST(ExifThumb, YCbCrThumbnailIsConvertedUnitByUnit)
{
    for (bool le : {true, false}) {
        SCOPED_TRACE(le ? "II" : "MM");
        TiffBuilder t(le);
        // 3 × 2 pixels in 2 × 1 units: two units per row, the second one's right
        // sample falls outside the picture.
        const QByteArray strip = ycbcrStrip({
            {15, 15, 128, 128}, // black, black
            {100, 50, 128, 228}, // (225,13,85), beyond the edge
            {150, 15, 100, 128}, // (135,144,85), (0,9,0)
            {15, 99, 128, 28}, // red below 0 becomes 0 after green used it: (0,71,0)
        });
        // Three pixels in units of two need two units a row, so the strip has 2 × 2 units of 4
        // bytes, 16 in all.
        const std::vector<TEntry> ifd1 = ycbcrIfd(t, 3, 2, 2, 1, strip);
        const QString path = writeFixture(exifFile(t.build({}, t.dateDir(), ifd1)));

        const Result r = toDib(path, EXIF_MODE_THUMB);
        ASSERT_EQ(r.code, EXIF_OK);
        const QImage img = QImage::fromData(r.block, "BMP");
        ASSERT_EQ(img.size(), QSize(3, 2));
        EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0u);
        EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0u);
        // Red is 100 + 1.402 × 100 = 240.2, blue 100 and green (100 - 0.114 × 100 - 0.299 × 240.2)
        // / 0.587 = 28.6. The expected values lie 15 lower with the fraction cut off, which is
        // also why a luminance of 15 gives black.
        EXPECT_EQ(img.pixel(2, 0) & 0xFFFFFF, qRgb(225, 13, 85) & 0xFFFFFF);
        EXPECT_EQ(img.pixel(0, 1) & 0xFFFFFF, qRgb(135, 144, 85) & 0xFFFFFF);
        EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, qRgb(0, 9, 0) & 0xFFFFFF);
        // Red comes to 15 - 140.2 = -125.2. Green computed from that is 86.4, less 15 gives 71;
        // with red cut to 0 beforehand it would be 7.
        EXPECT_EQ(img.pixel(2, 1) & 0xFFFFFF, qRgb(0, 71, 0) & 0xFFFFFF);
    }
}

TEST(ExifThumb, BrokenOffsetsAndSizesGiveAResultCode)
{
    const bool le = true;
    TiffBuilder t(le);
    const int w = 8, h = 4;
    const QByteArray strip = rgbStrip(w, h);
    // Starts from a valid directory and swaps a single entry, so a refusal can be put down to that
    // entry.
    auto withTag = [&](quint16 tag, TEntry replacement) {
        std::vector<TEntry> d = rgbIfd(t, w, h, strip);
        for (TEntry& e : d)
            if (e.tag == tag)
                e = replacement;
        return d;
    };
    const QByteArray thumb = jpegOf(8, 8, qRgb(5, 5, 5));
    // In most rows one field is wrong and the rest valid. Large values such as 0x7FFFFFF0 and
    // 0xFFFFFFF0 lie near the limits of 32-bit numbers, where a bounds check that adds offset and
    // length could wrap round.
    struct Case {
        const char* what;
        QByteArray file;
        int mode;
        int code;
    } cases[] = {
        {"strip offset past the file",
            exifFile(t.build({}, t.dateDir(), withTag(273, {273, 4, 1, 0x7FFFFFF0}))), 3, EXIF_NO_THUMBNAIL},
        {"strip byte count past the file",
            exifFile(t.build({}, t.dateDir(), withTag(279, {279, 4, 1, 0xFFFFFFF0}))), 3, EXIF_NO_THUMBNAIL},
        {"zero strip byte count", exifFile(t.build({}, t.dateDir(), withTag(279, {279, 4, 1, 0}))), 3,
            EXIF_NO_THUMBNAIL},
        {"absurd width", exifFile(t.build({}, t.dateDir(), withTag(256, {256, 4, 1, 0xFFFFFFFF}))), 3,
            EXIF_NO_THUMBNAIL},
        {"zero height", exifFile(t.build({}, t.dateDir(), withTag(257, {257, 4, 1, 0}))), 3,
            EXIF_NO_THUMBNAIL},
        {"bits per sample array past the file",
            exifFile(t.build({}, t.dateDir(), withTag(258, {258, 3, 3, 0x7FFFFFFF}))), 3, EXIF_NO_THUMBNAIL},
        {"16 bits per sample",
            exifFile(t.build({}, t.dateDir(), withTag(258, {258, 3, 3, 0, t.u16({16, 16, 16})}))), 3,
            EXIF_NO_THUMBNAIL},
        {"rows per strip differ", exifFile(t.build({}, t.dateDir(), withTag(278, {278, 4, 1, 1}))), 3,
            EXIF_NO_THUMBNAIL},
        {"IFD1 past the file",
            [&] {
                QByteArray f = exifFile(t.build({}, t.dateDir(), rgbIfd(t, w, h, strip)));
                // IFD0 holds one entry (the EXIF pointer): its next offset follows it.
                f.replace(12 + 8 + 2 + 12, 4, t.u32({0x7FFFFFF0}));
                return f;
            }(),
            0, EXIF_NO_THUMBNAIL},
        {"EXIF directory past the file",
            [&] {
                QByteArray f = exifFile(t.build({}, t.dateDir(), rgbIfd(t, w, h, strip)));
                // Byte 30 is the value field of the EXIF pointer: TIFF header at 12, IFD0 at 8,
                // the count of 2 bytes, then 8 bytes of tag, type and count. The thumbnail
                // directory stays intact, but the date is looked for first.
                f.replace(12 + 8 + 2 + 8, 4, t.u32({0x7FFFFFF0}));
                return f;
            }(),
            0, EXIF_NO_DATE},
        {"date text past the file",
            exifFile(t.build({}, {{36867, 2, 20, 0x7FFFFFF0}}, rgbIfd(t, w, h, strip))), 2, EXIF_NO_DATE},
        {"date text behind the thumbnail directory",
            [&] {
                // Only the head up to the thumbnail directory is searched for the date.
                std::vector<TEntry> d = rgbIfd(t, w, h, strip);
                // An extra entry whose only purpose is to place a well-formed date among the
                // thumbnail directory's values.
                d.push_back({50000, 2, 20, 0, QByteArray("2021:02:03 04:05:06", 20)});
                QByteArray f = exifFile(t.build({}, {{36867, 2, 20, 0}}, d));
                // indexOf counts from the start of the file, TIFF offsets from byte 12. The value
                // field patched below lies at byte 48, behind the 18 bytes of IFD0.
                const qint64 text = f.indexOf("2021:02:03") - 12;
                // The EXIF directory's only entry: its value field.
                f.replace(12 + 8 + 18 + 2 + 8, 4, t.u32({quint32(text)}));
                return f;
            }(),
            2, EXIF_NO_DATE},
        {"IFD0 past the file", exifFile(t.build({}, t.dateDir(), {}, 8).replace(4, 4, t.u32({0x7FFFFFF0}))),
            2, EXIF_NO_DATE},
        {"entry count beyond the data",
            [&] {
                QByteArray f = exifFile(t.build({}, t.dateDir(), rgbIfd(t, w, h, strip)));
                // 65535 entries would take 786420 bytes, far more than the file has; the offset of
                // the next directory would stand behind them.
                f.replace(12 + 8, 2, t.u16({0xFFFF}));
                return f;
            }(),
            3, EXIF_NO_THUMBNAIL},
        {"JPEG thumbnail length past the file",
            exifFile(t.build({}, t.dateDir(), {{513, 4, 1, 0, thumb}, {514, 4, 1, 0x7FFFFFF0}})), 3,
            EXIF_NO_THUMBNAIL},
        {"JPEG length shorter than the SOI marker",
            exifFile(t.build({}, t.dateDir(), {{513, 4, 1, 0, thumb}, {514, 4, 1, 1}})), 3,
            EXIF_NO_THUMBNAIL},
        {"JPEG offset without the SOI marker",
            exifFile(
                t.build({}, t.dateDir(), {{513, 4, 1, 0, thumb.mid(2)}, {514, 4, 1, quint32(thumb.size())}})),
            3, EXIF_NO_THUMBNAIL},
        {"JPEG offset as SHORT",
            exifFile(t.build({}, t.dateDir(), {{513, 3, 1, 0, thumb}, {514, 4, 1, quint32(thumb.size())}})),
            3, EXIF_NO_THUMBNAIL},
        {"YCbCr with zero subsampling",
            [&] {
                // Units of 0 × 0 samples: working out how many fit in a row would divide by zero.
                const std::vector<TEntry> d = ycbcrIfd(t, 2, 2, 0, 0, QByteArray(24, '\x80'));
                return exifFile(t.build({}, t.dateDir(), d));
            }(),
            3, EXIF_NO_THUMBNAIL},
        {"YCbCr with a zero denominator",
            [&] {
                // The 8 bytes are right for two units of 2 × 1, so the picture data gives no cause
                // for refusal. The second coefficient, 587 / 0, does.
                std::vector<TEntry> d = ycbcrIfd(t, 2, 2, 2, 1, QByteArray(8, '\x80'));
                d.push_back({529, 5, 3, 0, t.u32({299, 1000, 587, 0, 114, 1000})});
                return exifFile(t.build({}, t.dateDir(), d));
            }(),
            3, EXIF_NO_THUMBNAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toDib(writeFixture(c.file), c.mode).code, c.code);
    }
}

TEST(ExifThumb, NothingBeyondTheFirstMebibyteIsRead)
{
    TiffBuilder t(true);
    const QByteArray thumb = jpegOf(8, 8, qRgb(70, 80, 90));
    // The thumbnail bytes are placed at TIFF offset `at` behind a padded body.
    auto fileWithThumbAt = [&](qint64 at) {
        QByteArray tiff
            = t.build({}, t.dateDir(), {{513, 4, 1, quint32(at)}, {514, 4, 1, quint32(thumb.size())}});
        QByteArray f = exifFile(tiff, QByteArray());
        // Zeros up to file byte 12 + at, so that the thumbnail appended next starts exactly at the
        // offset its entry names.
        f.append(QByteArray(12 + at - f.size(), '\0'));
        return f + thumb;
    };
    // The largest offset that still fits: header start, offset and thumbnail length add up to
    // kExifMaxRead. One more puts the thumbnail's last byte outside the part that is read.
    const qint64 inside = kExifMaxRead - 12 - thumb.size();
    EXPECT_EQ(toDib(writeFixture(fileWithThumbAt(inside)), 3).block, thumb);
    EXPECT_EQ(toDib(writeFixture(fileWithThumbAt(inside + 1)), 3).code, EXIF_NO_THUMBNAIL);
}

// --- the DIB writer ---------------------------------------------------------------

TEST(ExifThumb, Dib24LayoutAndColours)
{
    // Rows are padded to a multiple of 4 bytes: 3 pixels take 9 and become 12, 4 take 12 as they
    // are, 5 take 15 and become 16, 1 takes 3 and becomes 4.
    for (auto [width, stride] : {std::pair{3, 12}, {4, 12}, {5, 16}, {1, 4}}) {
        Dib24 dib;
        ASSERT_EQ(Dib24Create(dib, width, 2, 24), 0);
        EXPECT_EQ(dib.stride, stride) << width;
        EXPECT_EQ(dib.bits.size(), 2 * stride);
        const auto* h = reinterpret_cast<const uchar*>(dib.header.constData());
        EXPECT_EQ(ReadU32(h), 40u);
        EXPECT_EQ(ReadU32(h + 4), quint32(width));
        EXPECT_EQ(ReadU16(h + 14), 24);
        // The horizontal resolution field. A new DIB holds 72 here; the thumbnail test finds 2834
        // in the same field, at byte 38 of its file.
        EXPECT_EQ(ReadU32(h + 24), 72u);
    }
    Dib24 dib;
    ASSERT_EQ(Dib24Create(dib, 3, 2, 24), 0);
    Dib24SetPixel(dib, 2, 1, 0x11223300);
    EXPECT_EQ(Dib24GetPixel(dib, 2, 1), 0x11223300u);
    // Colours are passed as 0xRRGGBB00 and stored blue first. Row 1 starts at the stride of 12 and
    // pixel 2 lies 6 bytes further, so y counts the rows as stored, from the bottom of the
    // picture.
    EXPECT_EQ(dib.bits.mid(12 + 6, 3), QByteArray("\x33\x22\x11"));
    // MoveTo sets the place of the next write, and each PutNext writes one pixel and moves one to
    // the right.
    Dib24MoveTo(dib, 1, 0);
    Dib24PutNext(dib, 0xAABBCC00);
    Dib24PutNext(dib, 0x01020300);
    EXPECT_EQ(Dib24GetPixel(dib, 1, 0), 0xAABBCC00u);
    EXPECT_EQ(Dib24GetPixel(dib, 2, 0), 0x01020300u);
    // Outside the DIB nothing is read or written.
    Dib24SetPixel(dib, 3, 0, 0xFFFFFF00);
    Dib24SetPixel(dib, -1, 0, 0xFFFFFF00);
    EXPECT_EQ(Dib24GetPixel(dib, 3, 0), 0u);
    // This is the last pixel of the last row. The first PutNext fills it, and the second has no
    // room left and must not lengthen the bits.
    Dib24MoveTo(dib, 2, 1);
    Dib24PutNext(dib, 0x10101000);
    Dib24PutNext(dib, 0x20202000);
    EXPECT_EQ(dib.bits.size(), 24);

    QByteArray block;
    qsizetype size = 0;
    ASSERT_TRUE(MakeBmpInMemory(dib.header, dib.bits, size, block));
    EXPECT_EQ(size, 54 + 24);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteBmpFile(file, dib.header, dib.bits));
    // Both writers must give the same bytes, whether the BMP goes to memory or to a device.
    EXPECT_EQ(file.data(), block);

    // Code 4 stands for refused dimensions or depth. In the last case 2^40 pixels of 3 bytes go
    // far beyond a 32-bit size, and the DIB must stay without bits.
    Dib24 bad;
    EXPECT_EQ(Dib24Create(bad, 0, 5, 24), 4);
    EXPECT_EQ(Dib24Create(bad, 5, -1, 24), 4);
    EXPECT_EQ(Dib24Create(bad, 5, 5, 8), 4);
    EXPECT_EQ(Dib24Create(bad, 1 << 20, 1 << 20, 24), 4);
    EXPECT_TRUE(bad.bits.isEmpty());
}

TEST(ExifThumb, ByteFunctions)
{
    const uchar b[4] = {0x01, 0x02, 0x03, 0x04};
    // The bytes are taken as little-endian; big-endian data is brought into order by the swap
    // functions.
    EXPECT_EQ(ReadU16(b), 0x0201);
    EXPECT_EQ(ReadU32(b), 0x04030201u);
    EXPECT_EQ(Swap16(0x0201), 0x0102);
    EXPECT_EQ(Swap32(0x04030201u), 0x01020304u);

    TiffBuilder be(false);
    // Three entries of 12 bytes, at 0, 12 and 24. Big-endian is the order in which the type
    // decides how the value field has to be read.
    const QByteArray entries = be.u16({271, 2}) + be.u32({3}) + QByteArray("AB\0\0", 4) // ASCII inline
        + be.u16({274, 3}) + be.u32({1}) + be.u16({6, 0}) // SHORT inline
        + be.u16({282, 5}) + be.u32({1}) + be.u32({0x1234}); // offset
    IfdEntry e;
    ASSERT_TRUE(ReadIfdEntry(entries, 0, false, e));
    EXPECT_EQ(e.tag, 271);
    // Text in the value field keeps its byte order; swapping it as a number would turn the letters
    // round.
    EXPECT_EQ(e.value, ReadU32(reinterpret_cast<const uchar*>("AB\0\0")));
    ASSERT_TRUE(ReadIfdEntry(entries, 12, false, e));
    // The field holds 00 06 00 00. Read as one 32-bit number it would be 0x00060000, so the SHORT
    // has to be taken from its first two bytes.
    EXPECT_EQ(e.value, 6u);
    ASSERT_TRUE(ReadIfdEntry(entries, 24, false, e));
    EXPECT_EQ(e.type, 5);
    EXPECT_EQ(e.value, 0x1234u);
    // An entry at 25 would end at 37, one byte past the 36 there are.
    EXPECT_FALSE(ReadIfdEntry(entries, 25, false, e));
}

} // namespace
