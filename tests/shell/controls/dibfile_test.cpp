// The in-memory BMP is checked against files that ImageMagick writes at every
// depth, and against headers crafted to point outside their block.
#include "shell/controls/dibfile.h"

#include <Magick++.h>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

void initMagick()
{
    // The static's initialiser runs on the first call only, and the comma expression gives it a
    // value to hold.
    static const bool once = (Magick::InitializeMagick(nullptr), true);
    (void)once;
}

// A pattern of `colours` distinct colours (all colours when 0) on an odd width, so
// that rows need padding and sub-byte pixels do not end on a byte boundary.
QImage pattern(int colours)
{
    // 13 pixels take 13 bits at depth 1, 52 at depth 4 and 312 at depth 24, none of them a
    // multiple of the 32 bits a BMP row is padded to.
    const int w = 13, h = 7;
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            if (colours) {
                // The index repeats along diagonals, so neighbouring rows differ and a swapped or
                // shifted row shows. With 40 colours the largest index is 12 + 3 * 6 = 30, which
                // still gives more colours than the 16 a 4-bit palette can hold.
                const int i = (x + 3 * y) % colours;
                r = (i * 53) % 256;
                g = (i * 97 + 31) % 256;
                b = 255 - (i * 19) % 256;
            } else {
                r = (x * 19 + y * 7) % 256;
                g = (x * 5 + y * 31) % 256;
                b = (x * y * 3) % 256;
            }
            img.setPixel(x, y, qRgb(r, g, b));
        }
    return img;
}

// The pixels of a BMP as ImageMagick reads it: the reference for depths whose
// channels are narrower than 8 bits.
QImage magickPixels(const QByteArray& bmp)
{
    Magick::Blob blob(bmp.constData(), size_t(bmp.size()));
    Magick::Image m(blob);
    // Four bytes a pixel leave no padding at the end of a row, so the image's buffer has the
    // packed layout that ImageMagick writes.
    QImage out(int(m.columns()), int(m.rows()), QImage::Format_RGBA8888);
    m.write(0, 0, m.columns(), m.rows(), "RGBA", Magick::CharPixel, out.bits());
    return out.convertToFormat(QImage::Format_RGB32);
}

// The pattern as a BMP written by ImageMagick.
QByteArray magickBmp(const QImage& img, const std::function<void(Magick::Image&)>& setUp)
{
    initMagick();
    const QImage rgba = img.convertToFormat(QImage::Format_RGBA8888);
    Magick::Image m(size_t(rgba.width()), size_t(rgba.height()), "RGBA", Magick::CharPixel, rgba.constBits());
    m.magick("BMP");
    m.compressType(Magick::NoCompression);
    // Runs after the defaults and before the write, so a case can choose the image type, and with
    // it the depth of the file.
    setUp(m);
    Magick::Blob blob;
    m.write(&blob);
    // The byte array takes a copy, since the blob's memory goes when this function returns.
    return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
}

QImage drawn(CDibFile& dib, int w, int h, int* lines = nullptr)
{
    QImage canvas(w, h, QImage::Format_RGB32);
    // The fill is a marker: a pixel that Draw leaves alone reads back as 0x010203, which the tests
    // for freed and refused pictures look for.
    canvas.fill(qRgb(1, 2, 3));
    QPainter p(&canvas);
    const int n = dib.Draw(&p, 0, 0, w, h);
    p.end();
    if (lines)
        *lines = n;
    return canvas;
}

::testing::AssertionResult samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes differ";
    // The top byte is masked off, so two images that differ only in alpha count as equal.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
                return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex
                                                     << a.pixel(x, y) << " and " << b.pixel(x, y);
    return ::testing::AssertionSuccess();
}

// Turns a bottom-up BMP into the same picture stored top-down.
QByteArray topDown(const QByteArray& bmp)
{
    QByteArray out = bmp;
    const uchar* p = reinterpret_cast<const uchar*>(bmp.constData());
    // Offsets count from the start of the file: after the 14-byte file header, the width is at 18,
    // the height at 22 and the depth at 28. The field at 10 tells where the rows start.
    const quint32 offset = qFromLittleEndian<quint32>(p + 10);
    const qint32 w = qFromLittleEndian<qint32>(p + 18);
    const qint32 h = qFromLittleEndian<qint32>(p + 22);
    const int bits = qFromLittleEndian<quint16>(p + 28);
    // Rows are rounded up to whole 32-bit units: 13 pixels of 24 bits are 312 bits, (312 + 31) /
    // 32 = 10 units, so 40 bytes.
    const qint64 row = (qint64(bits) * w + 31) / 32 * 4;
    // Rows are read from the untouched input and written to the copy; swapping within one buffer
    // this way would read rows already overwritten.
    for (int y = 0; y < h; ++y)
        memcpy(out.data() + offset + row * y, bmp.constData() + offset + row * (h - 1 - y), size_t(row));
    // A negative height marks the rows as stored top-down. The loader is still expected to report
    // the height as 7.
    qToLittleEndian<qint32>(-h, out.data() + 22);
    return out;
}

} // namespace

TEST(DibFile, DrawsEveryDepthPixelForPixel)
{
    struct Case {
        const char* name;
        int bits;
        int colours;
        std::function<void(Magick::Image&)> setUp;
    };
    const Case cases[] = {
        {"1 bit", 1, 2, [](Magick::Image& m) { m.type(Magick::PaletteType); }},
        {"4 bits", 4, 11, [](Magick::Image& m) { m.type(Magick::PaletteType); }},
        {"8 bits", 8, 40, [](Magick::Image& m) { m.type(Magick::PaletteType); }},
        {"16 bits 5-5-5", 16, 0,
            [](Magick::Image& m) {
                m.type(Magick::TrueColorType);
                m.defineValue("bmp", "subtype", "RGB555");
            }},
        {"16 bits 5-6-5", 16, 0,
            [](Magick::Image& m) {
                m.type(Magick::TrueColorType);
                m.defineValue("bmp", "subtype", "RGB565");
            }},
        {"24 bits", 24, 0, [](Magick::Image& m) { m.type(Magick::TrueColorType); }},
        {"32 bits", 32, 0,
            [](Magick::Image& m) {
                m.matte(true);
                m.type(Magick::TrueColorMatteType);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage pattern8 = pattern(c.colours);
        const QByteArray bmp = magickBmp(pattern8, c.setUp);
        // Five or six bits a channel cannot hold the 8-bit pattern exactly, so these cases compare
        // with the file's own pixels as ImageMagick widens them.
        const QImage source = c.bits == 16 ? magickPixels(bmp) : pattern8;
        for (const QByteArray& file : {bmp, topDown(bmp)}) {
            CDibFile dib;
            ASSERT_EQ(dib.LoadFromMemory(file), 0);
            // ImageMagick picks the depth from the image type and colours, so this guards against
            // a case that passes without testing the depth it names.
            ASSERT_EQ(dib.InfoHeader().biBitCount, c.bits) << "the fixture has another depth";
            EXPECT_EQ(dib.GetWidth(), 13);
            EXPECT_EQ(dib.GetHeight(), 7);
            int lines = 0;
            EXPECT_TRUE(samePixels(drawn(dib, 13, 7, &lines), source));
            EXPECT_EQ(lines, 7);
        }
    }
}

TEST(DibFile, PaletteSizedByColoursUsedAndDrawnAtItsPlace)
{
    const QImage source = pattern(3);
    const QByteArray bmp = magickBmp(source, [](Magick::Image& m) { m.type(Magick::PaletteType); });
    CDibFile dib;
    ASSERT_EQ(dib.LoadFromMemory(bmp), 0);
    const quint32 used = dib.InfoHeader().biClrUsed;
    // A count of 0 in the header means a full palette: at 4 bits that is 1 << 4 = 16 entries.
    EXPECT_EQ(dib.Palette().size(), used ? qsizetype(used) : qsizetype(1) << dib.InfoHeader().biBitCount);

    // Drawn at an offset and clipped to the rectangle asked for.
    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(qRgb(9, 9, 9));
    QPainter p(&canvas);
    // The rectangle covers x 4 to 9 and y 5 to 7. The picture is cut and not scaled: canvas (9, 7)
    // is source (9 - 4, 7 - 5) = (5, 2), while (3, 5), (10, 7) and (4, 8) lie just outside and
    // keep the fill.
    EXPECT_EQ(dib.Draw(&p, 4, 5, 6, 3), 3);
    p.end();
    EXPECT_EQ(canvas.pixel(3, 5) & 0xFFFFFF, 0x090909u);
    EXPECT_EQ(canvas.pixel(4, 5), source.pixel(0, 0));
    EXPECT_EQ(canvas.pixel(9, 7), source.pixel(5, 2));
    EXPECT_EQ(canvas.pixel(10, 7) & 0xFFFFFF, 0x090909u);
    EXPECT_EQ(canvas.pixel(4, 8) & 0xFFFFFF, 0x090909u);
}

TEST(DibFile, FilesFromDiskAndFree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Splash.bmp"));
    const QImage source = pattern(0);
    const QByteArray bmp = magickBmp(source, [](Magick::Image& m) { m.type(Magick::TrueColorType); });
    {
        // The inner block closes the file, so its bytes are written out before the load below.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bmp);
    }
    CDibFile dib;
    // A file that cannot be opened gives -1, while contents that are refused give -2.
    EXPECT_EQ(dib.LoadFromFile(dir.filePath(QStringLiteral("missing.bmp"))), -1);
    ASSERT_EQ(dib.LoadFromFile(path), 0);
    EXPECT_TRUE(samePixels(drawn(dib, 13, 7), source));
    dib.Free();
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetHeight(), 0);
    QImage untouched = drawn(dib, 13, 7);
    EXPECT_EQ(untouched.pixel(0, 0) & 0xFFFFFF, 0x010203u);
}

// A 1 x 1 picture of 16 bits with a plain 40-byte header and channel masks, which
// then follow the header; without them its one row is where the masks should be.
static QByteArray bitfields16(bool withMasks)
{
    // The parts are file header, info header, three 4-byte masks if wanted, and one 2-byte pixel
    // padded to 4: 70 bytes with masks, 58 without.
    QByteArray b(14 + 40 + (withMasks ? 12 : 0) + 4, '\0');
    char* p = b.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(b.size()), p + 2);
    // The row takes the last 4 bytes, so it starts at 66 with masks and at 54, right behind the
    // header, without.
    qToLittleEndian<quint32>(quint32(b.size() - 4), p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(1, p + 18);
    qToLittleEndian<qint32>(1, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(16, p + 28);
    // Compression 3 means bit fields: the channels are described by masks.
    qToLittleEndian<quint32>(3, p + 30);
    if (withMasks) {
        qToLittleEndian<quint32>(0xF800, p + 54);
        qToLittleEndian<quint32>(0x07E0, p + 58);
        qToLittleEndian<quint32>(0x001F, p + 62);
    }
    // Under the 5-6-5 masks this is red 31, green 0, blue 31, which widens to (255, 0, 255).
    qToLittleEndian<quint16>(0xF81F, p + b.size() - 4); // full red and blue
    return b;
}

TEST(DibFile, HeadersPointingOutsideTheBlockAreRefused)
{
    {
        // The same builder with masks must load first; otherwise the refusal of "masks past the
        // end" could have another cause.
        CDibFile dib;
        ASSERT_EQ(dib.LoadFromMemory(bitfields16(true)), 0);
        EXPECT_EQ(drawn(dib, 1, 1).pixel(0, 0), qRgb(255, 0, 255));
    }
    const QByteArray good = magickBmp(pattern(40), [](Magick::Image& m) { m.type(Magick::PaletteType); });
    const QByteArray good24 = magickBmp(pattern(0), [](Magick::Image& m) { m.type(Magick::TrueColorType); });
    // The array comes in by value and data() detaches it, so each case changes one field of its
    // own copy and the good file stays whole.
    auto put32 = [](QByteArray b, int at, quint32 v) {
        qToLittleEndian<quint32>(v, b.data() + at);
        return b;
    };
    auto put16 = [](QByteArray b, int at, quint16 v) {
        qToLittleEndian<quint16>(v, b.data() + at);
        return b;
    };
    // Several values only fail if sizes are computed wide enough. Rows at 0xFFFFFFF0 plus 7 rows
    // of 16 bytes would wrap in 32 bits to 96, inside the file. 0x40000000 colours of 4 bytes
    // would wrap to 0. The most negative height has no positive counterpart in 32 bits.
    const struct {
        const char* name;
        // Others miss by little: 50 bytes are fewer than the 54 of both headers, height 8 asks for
        // one row more than the 7 stored, and a colour table about as long as the file overruns it
        // once the headers are added.
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"shorter than the headers", good.left(50)},
        {"not a BMP", put16(good, 0, 0x5A4D)},
        {"last row cut short", good.left(good.size() - 1)},
        {"rows start past the end", put32(good, 10, quint32(good.size()))},
        {"rows start near the 32-bit end", put32(good, 10, 0xFFFFFFF0u)},
        {"more colours used than the block holds", put32(good, 46, 0x40000000u)},
        {"colour table past the end", put32(good24, 46, quint32(good24.size()) / 4)},
        {"info header larger than the file", put32(good, 14, quint32(good.size()))},
        {"info header too small", put32(good, 14, 12)},
        {"height larger than the rows", put32(good, 22, 8)},
        {"height of most negative value", put32(good, 22, 0x80000000u)},
        {"zero width", put32(good, 18, 0)},
        {"negative width", put32(good, 18, 0xFFFFFFF3u)},
        {"huge width", put32(good, 18, 0x7FFFFFFFu)},
        {"zero height", put32(good, 22, 0)},
        {"unknown depth", put16(good, 28, 7)},
        {"run-length compressed", put32(good, 30, 1)},
        {"bit fields on 24 bits", put32(good24, 30, 3)},
        {"masks past the end", bitfields16(false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDibFile dib;
        ASSERT_EQ(dib.LoadFromMemory(good), 0); // what was held before is dropped too
        EXPECT_EQ(dib.LoadFromMemory(c.bytes), -2);
        EXPECT_EQ(dib.GetWidth(), 0);
        EXPECT_EQ(dib.GetHeight(), 0);
        // Starts at -1 so that the 0 below must have come from Draw.
        int lines = -1;
        const QImage canvas = drawn(dib, 13, 7, &lines);
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(canvas.pixel(6, 3) & 0xFFFFFF, 0x010203u);
    }
}
