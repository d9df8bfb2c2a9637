/*
 * Runs the blur correction on small generated pictures and checks what it does to source, target,
 * message boxes and progress. Stripes smeared by a known length are corrected with that same
 * length, so the tests need no analysis first. A successful run replaces the target whatever it
 * held; a stop or a refusal must leave it byte for byte as it was, and zero strength or zero blur
 * gives a plain copy.
 */
#include "correction/blur/analyzeblur.h"
#include "correction/blur/correctblur.h"
#include "platform/deshak/deshak.h"
#include "platform/imaging/lead.h"
#include "store/services/progress.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

class StoppingProgress final : public IProgress
{
public:
    void SetRange(int, int) override { }
    void SetPos(int) override { ++reports; }
    void SetText(const QString& text) override { texts << text; }
    // Cancels once more than stopAfter positions have been reported: with 1, the second SetPos
    // arms it. Unlike a one-time flag, it then keeps answering 1.
    int CheckCancel() override { return reports > stopAfter ? 1 : 0; }
    void SetWindowText(const QString&) override { }
    int reports = 0;
    int stopAfter = 1000;
    QStringList texts;
};

// A picture with edges, blurred sideways by 7 pixels in 24 bits.
QImage Blurred(int w, int h)
{
    QImage sharp(w, h, QImage::Format_RGB888);
    sharp.fill(Qt::white);
    QPainter p(&sharp);
    // Blue bars 12 wide on a 24 pixel period leave flat stretches wider than the 7 pixel blur, so
    // neighbouring edges do not run together.
    for (int x = 0; x < w; x += 24)
        p.fillRect(x, 0, 12, h, QColor(20, 40, 160));
    p.end();
    QImage out(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0;
            // Seven equal samples, x - 3 to x + 3, make the sideways path of length 7 and angle 0
            // that the tests hand to CorrectBlur. The clamp repeats the border pixel.
            for (int k = -3; k <= 3; ++k) {
                const QRgb c = sharp.pixel(std::clamp(x + k, 0, w - 1), y);
                r += qRed(c), g += qGreen(c), b += qBlue(c);
            }
            out.setPixel(x, y, qRgb(r / 7, g / 7, b / 7));
        }
    return out;
}

// An 8-bit picture over a colour palette (not grey), as a PNG loads it.
void LoadColourPalette(CLead& lead, int w, int h)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QVector<QRgb> table;
    // Entry 0 is (0, 255, 0), for example, so the palette cannot pass for a grey one.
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

TEST(CorrectBlur, GivesTheTargetANewPictureOfTheSourcesSize)
{
    testsupport::MessageRecorder boxes;
    CLead source, target;
    ASSERT_EQ(source.SetImage24(Blurred(200, 120), 0, 0), 0);
    const QByteArray before = source.GetDIB();
    // The target holds a picture of another size and depth.
    ASSERT_EQ(target.CreateBitmap(30, 30, 8), 0);
    StoppingProgress progress;
    // The measures are length 7, angle 0 and radius 0, at strength 10.
    ASSERT_EQ(CorrectBlur(source, target, &progress, 7, 0, 0, 10, true), 0);
    EXPECT_EQ(target.PictureWidth(), 200.0f);
    EXPECT_EQ(target.PictureHeight(), 120.0f);
    EXPECT_EQ(target.PictureBits(), 24);
    EXPECT_EQ(source.GetDIB(), before) << "the source is never changed";
    EXPECT_NE(target.GetDIB(), before);
    EXPECT_EQ(progress.texts, QStringList{QStringLiteral("手ぶれ・ピンぼけ処理準備中")});
    EXPECT_EQ(boxes.count(), 0u);
    // Edges come back: the steepest step along a row in the middle grows.
    const QImage a = source.ToImage(), b = target.ToImage();
    // Columns 40 to 160 keep clear of the sides. In the blurred picture red climbs from 20 to 255
    // over seven steps, at most 34 each, so the corrected one must show a step above 68.
    auto steepest = [](const QImage& img) {
        int best = 0;
        for (int x = 40; x < 160; ++x)
            best = std::max(best, std::abs(qRed(img.pixel(x + 1, 60)) - qRed(img.pixel(x, 60))));
        return best;
    };
    EXPECT_GT(steepest(b), 2 * steepest(a));
}

TEST(CorrectBlur, AStopOrARefusalLeavesTheTarget)
{
    CLead source, target;
    ASSERT_EQ(source.SetImage24(Blurred(200, 120), 0, 0), 0);
    ASSERT_EQ(target.CreateBitmap(30, 30, 24), 0);
    const QByteArray targetBefore = target.GetDIB();
    {
        testsupport::MessageRecorder boxes;
        StoppingProgress progress;
        // Lets the first report pass and cancels from the second, so the run ends partway.
        progress.stopAfter = 1;
        EXPECT_EQ(CorrectBlur(source, target, &progress, 7, 0, 0, 10, true), DESHAK_E_STOPPED);
        EXPECT_EQ(target.GetDIB(), targetBefore);
        EXPECT_EQ(boxes.count(), 0u);
    }
    // Each case breaks one rule alone: 19 pixels wide at an accepted depth, then a large enough
    // picture with a colour palette.
    struct Case {
        int w, h, bits;
        const char* message;
    } cases[] = {
        {19, 50, 24, "この画像は画像サイズが小さいので手ぶれ・ピンぼけの解析を行うことができません。"},
        {50, 50, 8, "この画像は24ビット画像ではないので手ぶれ・ピンぼけの修整を行うことができません。"},
    };
    for (const Case& c : cases) {
        // 8-bit grey pictures are corrected on their levels; a colour palette
        // is still refused.
        CLead small;
        ASSERT_EQ(small.CreateBitmap(float(c.w), float(c.h), short(c.bits)), 0);
        if (c.bits == 8)
            LoadColourPalette(small, c.w, c.h);
        ASSERT_EQ(small.PictureBits(), c.bits);
        ASSERT_FALSE(BlurPictureIsGrey(small));
        // The refusal returns -1 either way; the flag decides only whether the message box
        // appears.
        for (const bool show : {false, true}) {
            testsupport::MessageRecorder boxes;
            EXPECT_EQ(CorrectBlur(small, target, nullptr, 7, 0, 0, 10, show), -1);
            EXPECT_EQ(target.GetDIB(), targetBefore);
            ASSERT_EQ(boxes.count(), show ? 1u : 0u);
            if (show) {
                EXPECT_EQ(boxes.lastText(), QString::fromUtf8(c.message));
            }
        }
    }
}

TEST(CorrectBlur, NoStrengthGivesACopy)
{
    CLead source, target;
    ASSERT_EQ(source.SetImage24(Blurred(100, 60), 0, 0), 0);
    ASSERT_EQ(CorrectBlur(source, target, nullptr, 7, 0, 0, 0, false), 0);
    EXPECT_EQ(target.GetDIB(), source.GetDIB());
    // Here the strength is 5 but length and radius are both zero, so there is no blur to take out.
    ASSERT_EQ(CorrectBlur(source, target, nullptr, 0, 0, 0, 5, false), 0);
    EXPECT_EQ(target.GetDIB(), source.GetDIB());
}
