/*
 * Checks what AnalyzeBlur returns, reports and shows for pictures it accepts, refuses or is told
 * to stop on. Pictures are built in memory and loaded into a CLead; a RecordingProgress then
 * collects the status text and positions while a MessageRecorder counts the boxes. Output values
 * start at -1, so a refusal can be seen to leave the length unwritten. One test works a level
 * lower, handing PackedDibPixels bitmaps whose byte count or header does not fit.
 */
#include "correction/blur/analyzeblur.h"
#include "platform/deshak/deshak.h"
#include "platform/imaging/lead.h"
#include "store/services/progress.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

class RecordingProgress final : public IProgress
{
public:
    void SetRange(int, int) override { }
    void SetPos(int pos) override { positions.push_back(pos); }
    void SetText(const QString& text) override { texts.push_back(text); }
    // Cancels once more than cancelAt positions have been recorded: 0 cancels after the first
    // SetPos, 1 after the second. A negative cancelAt never cancels.
    int CheckCancel() override { return cancelAt >= 0 && int(positions.size()) > cancelAt; }
    void SetWindowText(const QString&) override { }
    std::vector<int> positions;
    QStringList texts;
    int cancelAt = -1;
};

// A 24-bit picture with a texture, shaken horizontally by `shake` pixels.
void Load24(CLead& lead, int w, int h, int shake)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    // A fixed seed gives the same sequence of numbers on every run, so the tolerances of the test
    // are not met or missed by chance.
    QRandomGenerator rng(5);
    for (int i = 0; i < w * h / 100; ++i) {
        const int g = rng.bounded(256);
        p.fillRect(rng.bounded(w), rng.bounded(h), 2 + rng.bounded(20), 2 + rng.bounded(20), QColor(g, g, g));
    }
    // The painter must let go of img before its pixels are read and before the shaken copy is
    // assigned over it.
    p.end();
    if (shake > 0) {
        QImage out(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum[3] = {};
                for (int k = 0; k < shake; ++k) {
                    // The window is centred on x: for a shake of 9 it runs from x + 4 down to x -
                    // 4. Clamping repeats the border pixel, so each sum holds exactly `shake`
                    // samples and the division below stays right at the edges.
                    const QRgb c = img.pixel(std::clamp(x - k + shake / 2, 0, w - 1), y);
                    sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c);
                }
                out.setPixel(x, y, qRgb(sum[0] / shake, sum[1] / shake, sum[2] / shake));
            }
        img = out;
    }
    // A failed ASSERT leaves only this helper, not the calling test, and needs the helper to
    // return void.
    ASSERT_EQ(lead.SetImage24(img, 96, 96), 0);
    ASSERT_EQ(lead.PictureBits(), 24);
}

// An 8-bit picture over a colour palette (not grey), as a PNG loads it.
void LoadColourPalette(CLead& lead, int w, int h)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QVector<QRgb> table;
    // Red i and green 255 - i add up to an odd number, so they differ in every entry and no entry
    // is a grey.
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, 255 - i, (i * 7) & 0xFF);
    img.setColorTable(table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = uchar((x + y) & 0xFF);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "PNG"));
    ASSERT_EQ(lead.LoadMemory(png, 0, 1, 1, int(png.size())), 0);
}

} // namespace

TEST(AnalyzeBlur, MeasuresA24BitPictureAndTalksOnlyWhenAsked)
{
    testsupport::MessageRecorder boxes;
    CLead lead;
    Load24(lead, 400, 300, 9);
    RecordingProgress progress;
    double l = -1, a = -1, d = -1;
    ASSERT_EQ(AnalyzeBlur(lead, &progress, &l, &a, &d, true), 0);
    EXPECT_NEAR(l, 9.0, 1.5);
    // A direction repeats every 180 degrees, so a horizontal shake may read just above 0 or just
    // below 180: 178 counts as 2 off.
    EXPECT_LT(std::min(a, 180 - a), 5.0);
    EXPECT_EQ(progress.texts, QStringList{QStringLiteral("手ぶれ・ピンぼけ解析中")});
    EXPECT_FALSE(progress.positions.empty());
    EXPECT_EQ(progress.positions.back(), 100);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(lead.PictureWidth(), 400.0f);

    // Cancel in the dialog: -16002, no box even with messages asked for.
    RecordingProgress cancelling;
    cancelling.cancelAt = 1;
    EXPECT_EQ(AnalyzeBlur(lead, &cancelling, &l, &a, &d, true), DESHAK_E_STOPPED);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST(AnalyzeBlur, RefusesPicturesTheLibraryCannotTake)
{
    struct Case {
        const char* name;
        int width, height, bits;
        const char* message;
    };
    const Case cases[] = {
        {"19 wide", 19, 100, 24,
            "この画像は画像サイズが小さいので手ぶれ・ピンぼけの解析を行うことができません。"},
        {"19 high", 100, 19, 24,
            "この画像は画像サイズが小さいので手ぶれ・ピンぼけの解析を行うことができません。"},
        // 8-bit grey pictures are measured on their levels; a colour palette
        // is still refused.
        {"8-bit colour palette", 100, 100, 8,
            "この画像は24ビット画像ではないので手ぶれ・ピンぼけの解析を行うことができません。"},
        {"32-bit", 100, 100, 32,
            "この画像は24ビット画像ではないので手ぶれ・ピンぼけの解析を行うことができません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLead lead;
        ASSERT_EQ(lead.CreateBitmap(float(c.width), float(c.height), short(c.bits)), 0);
        if (c.bits == 8)
            LoadColourPalette(lead, c.width, c.height);
        ASSERT_EQ(lead.PictureBits(), c.bits);
        // Makes sure the 8-bit case is refused for its colours, since a grey picture of that depth
        // would be measured.
        ASSERT_FALSE(BlurPictureIsGrey(lead));
        // The refusal must return the same -1 with and without messages; only the box depends on
        // the flag.
        for (const bool show : {false, true}) {
            testsupport::MessageRecorder boxes;
            RecordingProgress progress;
            double l = -1, a = -1, d = -1;
            EXPECT_EQ(AnalyzeBlur(lead, &progress, &l, &a, &d, show), -1);
            // The library was never reached: no status line, no progress.
            EXPECT_TRUE(progress.texts.isEmpty());
            EXPECT_TRUE(progress.positions.empty());
            EXPECT_EQ(l, -1);
            ASSERT_EQ(boxes.count(), show ? 1u : 0u);
            if (show) {
                EXPECT_EQ(boxes.lastText(), QString::fromUtf8(c.message));
                EXPECT_EQ(boxes.lastCaption(), AppTitle());
            }
        }
    }
}

TEST(AnalyzeBlur, PackedBitmapsAreReadOnlyWithinTheirBytes)
{
    CLead lead;
    ASSERT_EQ(lead.CreateBitmap(21, 20, 24), 0);
    const QByteArray dib = lead.GetDIB();
    const unsigned char* px = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(PackedDibPixels(dib.constData(), dib.size(), &px, &w, &h));
    EXPECT_EQ(w, 21);
    EXPECT_EQ(h, 20);
    // Rows padded to 4: 21 x 3 = 63 -> 64 bytes.
    EXPECT_EQ(dib.size() - (px - reinterpret_cast<const unsigned char*>(dib.constData())), 64 * 20);
    // One byte short, the last row is incomplete and the whole bitmap is refused.
    EXPECT_FALSE(PackedDibPixels(dib.constData(), dib.size() - 1, &px, &w, &h));
    // A BITMAPINFOHEADER takes 40 bytes, so 39 cannot hold even the header.
    EXPECT_FALSE(PackedDibPixels(dib.constData(), 39, &px, &w, &h));
    QByteArray huge = dib;
    // Bytes 4 to 7 hold the width, low byte first, which becomes 0x7FFFFFFF. Three bytes for each
    // of so many pixels overflow a 32-bit row size, which must not wrap round to something that
    // seems to fit.
    huge[4] = char(0xFF), huge[5] = char(0xFF), huge[6] = char(0xFF), huge[7] = char(0x7F);
    EXPECT_FALSE(PackedDibPixels(huge.constData(), huge.size(), &px, &w, &h));
}

TEST(AnalyzeBlur, APictureWhoseFileEndedEarlyIsNotMeasured)
{
    QImage img(320, 240, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < 3 * img.width(); ++x)
            img.scanLine(y)[x] = uchar((x * 13 + y * 7) % 249);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "JPEG", 90));
    // The first 700 bytes are still enough for LoadMemory to succeed, so the refusal has to come
    // from AnalyzeBlur itself.
    const QByteArray cut = jpeg.left(700);
    CLead lead;
    ASSERT_EQ(lead.LoadMemory(cut, 0, 1, 1, int(cut.size())), 0) << "shown as far as it goes";
    testsupport::MessageRecorder boxes;
    RecordingProgress progress;
    double l = -1, a = -1, d = -1;
    EXPECT_EQ(AnalyzeBlur(lead, &progress, &l, &a, &d, true), -1);
    EXPECT_EQ(l, -1) << "no measure of the filler";
    EXPECT_TRUE(progress.positions.empty());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("手ぶれ・ピンぼけの解析を行うことができませんでした。"));
}
