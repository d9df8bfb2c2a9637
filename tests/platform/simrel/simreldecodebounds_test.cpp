// JPEGs whose headers lie about their size, and one cut short, refused by the
// similar-image decoder and the imaging layer before they cost their claimed
// memory, quickly.
#include "platform/imaging/lead.h"
#include "platform/simrel/simreldecode.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

QByteArray SmallJpeg(bool progressive)
{
    QImage img(400, 300, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < 3 * img.width(); ++x)
            img.scanLine(y)[x] = uchar((x * 31 + y * 17) % 253);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(img));
    return bytes;
}

// The bytes with the frame header's sides changed.
QByteArray Claiming(QByteArray jpeg, int w, int h)
{
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(h >> 8), jpeg[i + 6] = char(h & 0xFF);
            jpeg[i + 7] = char(w >> 8), jpeg[i + 8] = char(w & 0xFF);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

int DecodeForFeatures(QByteArray bytes, SimrelDecoded* out)
{
    FILE* f = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    const int result = DecodeJpegForFeatures(f, out);
    std::fclose(f);
    return result;
}

} // namespace

TEST(DecoderBounds, LyingHeadersAreRefusedBeforeTheirMemoryIsTaken)
{
    struct Case {
        const char* name;
        bool progressive;
        int w, h;
    } cases[] = {
        {"progressive claiming 30000 x 30000", true, 30000, 30000},
        {"baseline claiming 65500 x 65500", false, 65500, 65500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray lying = Claiming(SmallJpeg(c.progressive), c.w, c.h);
        QElapsedTimer timer;
        timer.start();
        SimrelDecoded d;
        EXPECT_EQ(DecodeForFeatures(lying, &d), -1);
        EXPECT_TRUE(d.pixels.empty());
        CLead lead;
        EXPECT_NE(lead.LoadMemory(lying, 0, 1, 1, int(lying.size())), 0);
        // Both refuse at the header: no decode of hundreds of megapixels.
        EXPECT_LT(timer.elapsed(), 2000);
    }
    // The same files with their true sides decode.
    SimrelDecoded d;
    EXPECT_EQ(DecodeForFeatures(SmallJpeg(true), &d), 0);
    EXPECT_GT(d.width, 0);
}

TEST(DecoderBounds, APictureCutShortIsKnownAsSuch)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QByteArray whole = SmallJpeg(progressive);
        const QByteArray cut = whole.left(700);
        CLead lead;
        ASSERT_EQ(lead.LoadMemory(whole, 0, 1, 1, int(whole.size())), 0);
        EXPECT_FALSE(lead.PictureIsPartial());
        // It may be shown (what was there, the rest filler), but is known to be
        // a part.
        if (lead.LoadMemory(cut, 0, 1, 1, int(cut.size())) == 0)
            EXPECT_TRUE(lead.PictureIsPartial());
        SimrelDecoded d;
        EXPECT_EQ(DecodeForFeatures(cut, &d), -1);
    }
}
