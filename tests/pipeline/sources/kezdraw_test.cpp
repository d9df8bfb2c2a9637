// The drawing-file reader: drawing files written here, the BMP image checked by its
// bytes and by decoding it with Qt.
#include "pipeline/sources/kezdraw.h"
#include "support/testenv.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using testsupport::MakeTempDir;
using testsupport::WriteBytes;

QByteArray le32(qint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((quint32(v) >> (8 * i)) & 0xFF));
    return b;
}

qint32 at32(const QByteArray& b, int offset)
{
    qint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = qint32((quint32(v) << 8) | uchar(b[offset + i]));
    return v;
}

QByteArray drawing(qint32 width, qint32 height, qint32 dpi, const QByteArray& data)
{
    QByteArray head("Kez Draw\0", 9);
    head += QByteArray(15, 'x');
    head += le32(width) + le32(height) + le32(dpi);
    head += QByteArray(32, 'y');
    return head + data;
}

struct Read {
    int code = 0;
    QByteArray block;
    qsizetype size = -1;
};

Read read(const QByteArray& file)
{
    const QString path = MakeTempDir(QStringLiteral("kez")) + QStringLiteral("/drawing.kez");
    EXPECT_TRUE(WriteBytes(path, file));
    Read r;
    r.code = ReadKezDraw(r.block, r.size, path);
    return r;
}

TEST(KezDraw, RunLengthRowsBecomeATopDownOneBitBmp)
{
    // 17 pixels wide: 4 decoded bytes and 4 BMP bytes a row; 3 rows.
    // Row 0: 0xFF 0x03 gives three black bytes, then literal 0x80.
    // Row 1: 0x00 0x00 adds nothing; 0x00 0x01 one white byte, then 0x01 0x80 0xAA.
    // Row 2: one black byte as a run of 1, then the data end: the rest stays white.
    const QByteArray data("\xFF\x03\x80"
                          "\x00\x00\x00\x01\x01\x80\xAA"
                          "\xFF\x01",
        12);
    const Read r = read(drawing(17, 3, 200, data));
    ASSERT_EQ(r.code, KEZDRAW_OK);
    ASSERT_EQ(r.size, r.block.size());
    ASSERT_EQ(r.block.size(), 62 + 3 * 4);
    const QByteArray& b = r.block;
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(at32(b, 2), 62 + 12);
    EXPECT_EQ(at32(b, 6), 0);
    EXPECT_EQ(at32(b, 10), 62);
    EXPECT_EQ(at32(b, 14), 40);
    EXPECT_EQ(at32(b, 18), 17);
    EXPECT_EQ(at32(b, 22), -3);
    EXPECT_EQ(at32(b, 26), 1 | (1 << 16)); // one plane, one bit
    EXPECT_EQ(at32(b, 30), 0);
    EXPECT_EQ(at32(b, 38), 7874); // 200 dpi
    EXPECT_EQ(at32(b, 42), 7874);
    EXPECT_EQ(at32(b, 46), 2);
    EXPECT_EQ(at32(b, 50), 2);
    EXPECT_EQ(b.mid(54, 8), QByteArray("\xFF\xFF\xFF\0\0\0\0\0", 8));
    EXPECT_EQ(b.mid(62),
        QByteArray("\xFF\xFF\xFF\x80"
                   "\0\x01\x80\xAA"
                   "\xFF\0\0\0",
            12));

    const QImage img = QImage::fromData(b, "BMP");
    ASSERT_EQ(img.size(), QSize(17, 3));
    auto black = [&](int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0; };
    EXPECT_TRUE(black(0, 0));
    EXPECT_TRUE(black(16, 0));
    EXPECT_FALSE(black(0, 1));
    EXPECT_FALSE(black(14, 1));
    EXPECT_TRUE(black(15, 1)); // the low bit of 0x01
    EXPECT_TRUE(black(16, 1)); // the high bit of 0x80
    EXPECT_TRUE(black(7, 2));
    EXPECT_FALSE(black(8, 2));
}

TEST(KezDraw, RowWidthsAndRunsPastTheEnd)
{
    // 33 pixels: 6 decoded bytes, 8 BMP bytes. One run of 255 black bytes covers
    // both rows (12 bytes) and stops there.
    const Read r = read(drawing(33, 2, 0, QByteArray("\xFF\xFF\x11", 3)));
    ASSERT_EQ(r.code, KEZDRAW_OK);
    ASSERT_EQ(r.block.size(), 62 + 2 * 8);
    const QByteArray row = QByteArray(6, '\xFF') + QByteArray(2, '\0');
    EXPECT_EQ(r.block.mid(62), row + row);
    EXPECT_EQ(at32(r.block, 38), 0); // no resolution
    // A run marker as the file's last byte adds nothing.
    const Read cut = read(drawing(16, 1, -5, QByteArray("\x42\xFF", 2)));
    ASSERT_EQ(cut.code, KEZDRAW_OK);
    EXPECT_EQ(cut.block.mid(62), QByteArray("\x42\0\0\0", 4));
    EXPECT_EQ(at32(cut.block, 38), 0);
}

TEST(KezDraw, RefusedFiles)
{
    struct Case {
        const char* what;
        QByteArray file;
        int code;
    } cases[] = {
        {"signature without its zero", QByteArray("Kez DrawX") + drawing(8, 1, 96, "\x01").mid(9),
            KEZDRAW_NOT_DRAWING},
        {"other file",
            QByteArray("GIF89a...................................................................."),
            KEZDRAW_NOT_DRAWING},
        {"empty file", QByteArray(), KEZDRAW_NOT_DRAWING},
        {"header cut short", drawing(8, 1, 96, {}).left(40), KEZDRAW_NOT_DRAWING},
        {"zero width", drawing(0, 10, 96, "\x01"), KEZDRAW_NOT_DRAWING},
        {"negative height", drawing(10, -10, 96, "\x01"), KEZDRAW_NOT_DRAWING},
        {"absurd size", drawing(0x7FFFFFFF, 0x7FFFFFFF, 96, "\x01"), KEZDRAW_NO_MEMORY},
        {"wide enough to exhaust memory", drawing(0x7FFFFFFF, 100, 96, "\x01"), KEZDRAW_NO_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray block("kept");
        qsizetype size = 4;
        const QString path = MakeTempDir(QStringLiteral("kez")) + QStringLiteral("/drawing.kez");
        ASSERT_TRUE(WriteBytes(path, c.file));
        EXPECT_EQ(ReadKezDraw(block, size, path), c.code);
        EXPECT_EQ(block, QByteArray("kept"));
        EXPECT_EQ(size, 4);
    }
    QByteArray block;
    qsizetype size = 0;
    EXPECT_EQ(ReadKezDraw(block, size, MakeTempDir() + QStringLiteral("/none.kez")), KEZDRAW_CANNOT_OPEN);
    // The tenth byte and after may be anything; an existing block is replaced.
    block = QByteArray(1000, 'z');
    const QString path = MakeTempDir(QStringLiteral("kez")) + QStringLiteral("/ok.kez");
    ASSERT_TRUE(WriteBytes(path, drawing(8, 1, 96, "\x01")));
    EXPECT_EQ(ReadKezDraw(block, size, path), KEZDRAW_OK);
    EXPECT_EQ(size, 62 + 4);
    EXPECT_EQ(block.size(), 62 + 4);
}

} // namespace
