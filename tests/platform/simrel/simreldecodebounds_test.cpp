// JPEGs whose headers lie about their size, and one cut short, refused by the
// similar-image decoder and the imaging layer before they cost their claimed
// memory.
#include "platform/imaging/lead.h"
#include "platform/simrel/simreldecode.h"
#include "support/camerafaults.h"
#include "support/claimingfiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

int DecodeForFeatures(QByteArray bytes, SimrelDecoded* out)
{
    FILE* f = fmemopen(bytes.data(), size_t(bytes.size()), "rb");
    const int result = DecodeJpegForFeatures(f, out);
    std::fclose(f);
    return result;
}

// What `work` held at most, in MiB: the peak resident memory of a child process
// that runs it, less that of one that does nothing. The child's exit status is
// the work's answer (0 for what the test expects).
struct Held {
    double mib = -1;
    int status = -1;
};
Held HeldBy(const std::function<int()>& work)
{
    auto run = [](const std::function<int()>& f, int* status) -> long {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(f ? f() : 0);
        int raw = 0;
        rusage usage{};
        if (pid < 0 || ::wait4(pid, &raw, 0, &usage) != pid || !WIFEXITED(raw))
            return -1;
        *status = WEXITSTATUS(raw);
        return usage.ru_maxrss; // KiB
    };
    int ignored = 0;
    Held held;
    const long idle = run({}, &ignored);
    const long busy = run(work, &held.status);
    if (idle >= 0 && busy >= 0)
        held.mib = double(busy - idle) / 1024.0;
    return held;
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
        // Within the pixel limit, but its coefficients alone would take 800 MB.
        {"progressive claiming 16384 x 16384", true, 16384, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray lying = testsupport::ClaimingSides(SmallJpeg(c.progressive), c.w, c.h);
        ASSERT_LT(lying.size(), 128 * 1024);
        // Both refuse at the header, before a decode of hundreds of megapixels
        // takes its memory.
        const Held features = HeldBy([&] {
            SimrelDecoded d;
            return DecodeForFeatures(lying, &d) == -1 && d.pixels.empty() ? 0 : 1;
        });
        EXPECT_EQ(features.status, 0) << "the feature decoder takes it";
        EXPECT_GE(features.mib, 0);
        EXPECT_LT(features.mib, 64) << "MiB held by the feature decoder";
        const Held imaging = HeldBy([&] {
            CLead lead;
            return lead.LoadMemory(lying, 0, 1, 1, int(lying.size())) != 0 ? 0 : 1;
        });
        EXPECT_EQ(imaging.status, 0) << "the imaging layer loads it";
        EXPECT_GE(imaging.mib, 0);
        EXPECT_LT(imaging.mib, 64) << "MiB held by the imaging layer";
    }
    // The same files with their true sides decode.
    SimrelDecoded d;
    EXPECT_EQ(DecodeForFeatures(SmallJpeg(true), &d), 0);
    EXPECT_GT(d.width, 0);
}

TEST(DecoderBounds, APictureCutShortIsKnownAsSuch)
{
    for (const bool progressive : {false, true}) {
        const QByteArray whole = SmallJpeg(progressive);
        // The file cut off, and the file whole but claiming more picture than
        // its scans hold: each scan's data then ends at the next marker.
        const std::pair<const char*, QByteArray> damaged[] = {
            {"cut short", whole.left(700)},
            {"claiming 1600 x 1200", testsupport::ClaimingSides(whole, 1600, 1200)},
        };
        CLead lead;
        ASSERT_EQ(lead.LoadMemory(whole, 0, 1, 1, int(whole.size())), 0);
        EXPECT_FALSE(lead.PictureIsPartial());
        for (const auto& [name, bytes] : damaged) {
            SCOPED_TRACE(std::string(progressive ? "progressive, " : "baseline, ") + name);
            // It may be shown (what was there, the rest filler), but is known to
            // be a part.
            if (lead.LoadMemory(bytes, 0, 1, 1, int(bytes.size())) == 0) {
                EXPECT_TRUE(lead.PictureIsPartial());
            }
            SimrelDecoded d;
            EXPECT_EQ(DecodeForFeatures(bytes, &d), -1);
            EXPECT_TRUE(d.pixels.empty());
        }
    }
}

// A few hundred bytes whose header claims a picture of hundreds of megapixels:
// the coefficients of a stream held whole, or a picture decoded whole, cost
// memory only for what the data can code. A thumbnail's decode at an eighth
// of the claim costs an eighth.
TEST(DecoderBounds, AFewBytesClaimingAHugePictureCostNoMoreThanTheirData)
{
    const QImage tiny = testsupport::TinyPicture();
    struct Case {
        const char* name;
        testsupport::JpegLayout layout;
        bool halveChroma;
        int w, h;
    } cases[] = {
        {"baseline in a scan per component claiming 16384 x 16384", testsupport::JpegLayout::SeparateScans,
            true, 16384, 16384},
        {"progressive 4:4:4 claiming 12000 x 9000", testsupport::JpegLayout::Progressive, false, 12000, 9000},
        {"baseline claiming 16384 x 16384", testsupport::JpegLayout::Interleaved, true, 16384, 16384},
        {"progressive claiming 8192 x 8192", testsupport::JpegLayout::Progressive, true, 8192, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray lying
            = testsupport::ClaimingSides(testsupport::LibjpegStream(tiny, c.layout, c.halveChroma), c.w, c.h);
        ASSERT_LT(lying.size(), 2048);
        const Held features = HeldBy([&] {
            SimrelDecoded d;
            return DecodeForFeatures(lying, &d) == -1 && d.pixels.empty() ? 0 : 1;
        });
        EXPECT_EQ(features.status, 0) << "the feature decoder takes it";
        EXPECT_GE(features.mib, 0);
        EXPECT_LT(features.mib, 48) << "MiB held by the feature decoder";
        const Held whole = HeldBy([&] {
            CLead lead;
            return lead.LoadMemory(lying, 0, 1, 1, int(lying.size())) != 0 ? 0 : 1;
        });
        EXPECT_EQ(whole.status, 0) << "the imaging layer loads it whole";
        EXPECT_GE(whole.mib, 0);
        EXPECT_LT(whole.mib, 48) << "MiB held by the imaging layer";
        // As a thumbnail asks: a picture at least 210 on each side.
        const Held small = HeldBy([&] {
            CLead lead;
            lead.SetLoadSizeHint(210, 210);
            const short status = lead.LoadMemory(lying, 0, 1, 1, int(lying.size()));
            return status != 0 || lead.PictureWidth() <= float(c.w) / 8 ? 0 : 1;
        });
        EXPECT_EQ(small.status, 0) << "a thumbnail's load decodes no more than an eighth";
        EXPECT_GE(small.mib, 0);
        EXPECT_LT(small.mib, 48) << "MiB held by a thumbnail's load";
    }
}

// Pictures whose data does fill their size decode as before, whole and at a
// fraction: a photograph at a camera's size in every layout, its reduced
// decodes against the whole one scaled; a flat picture, as small a stream as a
// picture of its size can be; and a photograph cut short, shown in part.
TEST(DecoderBounds, PicturesThatFillTheirSizeStillDecode)
{
    const QImage photo = camerafaults::Picture4000(camerafaults::Picture640(QStringLiteral("coffee.png"), 1));
    ASSERT_FALSE(photo.isNull());
    for (const testsupport::JpegLayout layout : {testsupport::JpegLayout::Interleaved,
             testsupport::JpegLayout::SeparateScans, testsupport::JpegLayout::Progressive}) {
        SCOPED_TRACE(int(layout));
        const QByteArray stream
            = testsupport::LibjpegStream(photo, layout, layout != testsupport::JpegLayout::SeparateScans);
        CLead lead;
        ASSERT_EQ(lead.LoadMemory(stream, 0, 1, 1, int(stream.size())), 0);
        const QImage full = lead.ToImage();
        ASSERT_EQ(full.size(), QSize(4000, 3000));
        lead.SetLoadSizeHint(500, 375);
        ASSERT_EQ(lead.LoadMemory(stream, 0, 1, 1, int(stream.size())), 0);
        const QImage eighth = lead.ToImage();
        ASSERT_EQ(eighth.size(), QSize(500, 375));
        const QImage reference = full.scaled(500, 375, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_GT(camerafaults::ChannelPsnr(eighth, reference, ch), 28.0) << "channel " << ch;
        SimrelDecoded d;
        ASSERT_EQ(DecodeForFeatures(stream, &d), 0);
        ASSERT_EQ(d.width, 500);
        ASSERT_EQ(d.height, 375);
        // The feature decoder's rows come bottom-up.
        QImage features(500, 375, QImage::Format_RGB888);
        for (int y = 0; y < 375; ++y)
            std::memcpy(features.scanLine(y), d.pixels.data() + size_t(374 - y) * 1500, 1500);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_GT(camerafaults::ChannelPsnr(features, reference, ch), 28.0) << "channel " << ch;
        // Cut to two fifths: shown with the rest as filler, not refused.
        const QByteArray cut = stream.left(stream.size() * 2 / 5);
        ASSERT_EQ(lead.LoadMemory(cut, 0, 1, 1, int(cut.size())), 0);
        EXPECT_EQ(lead.ToImage().size(), QSize(4000, 3000));
        EXPECT_TRUE(lead.PictureIsPartial());
    }
    // One colour at 3000 x 2000, progressive, nothing subsampled: its first scan
    // codes each block in a bit or two, and its coefficients take 36 MB.
    QImage flat(3000, 2000, QImage::Format_RGB888);
    flat.fill(QColor(90, 140, 200));
    const QByteArray stream = testsupport::LibjpegStream(flat, testsupport::JpegLayout::Progressive, false);
    CLead lead;
    ASSERT_EQ(lead.LoadMemory(stream, 0, 1, 1, int(stream.size())), 0) << stream.size() << " bytes";
    const QImage decoded = lead.ToImage().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(decoded.size(), flat.size());
    const camerafaults::Means means = camerafaults::MeansOf(decoded);
    EXPECT_NEAR(means[0], 90, 2);
    EXPECT_NEAR(means[1], 140, 2);
    EXPECT_NEAR(means[2], 200, 2);
}
