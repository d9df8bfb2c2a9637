// JPEGs whose headers lie about their size, and one cut short, refused by the
// similar-image decoder and the imaging layer before they cost their claimed
// memory.
#include "platform/imaging/lead.h"
#include "platform/simrel/simreldecode.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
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
        const QByteArray lying = Claiming(SmallJpeg(c.progressive), c.w, c.h);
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
            {"claiming 1600 x 1200", Claiming(whole, 1600, 1200)},
        };
        CLead lead;
        ASSERT_EQ(lead.LoadMemory(whole, 0, 1, 1, int(whole.size())), 0);
        EXPECT_FALSE(lead.PictureIsPartial());
        for (const auto& [name, bytes] : damaged) {
            SCOPED_TRACE(std::string(progressive ? "progressive, " : "baseline, ") + name);
            // It may be shown (what was there, the rest filler), but is known to
            // be a part.
            if (lead.LoadMemory(bytes, 0, 1, 1, int(bytes.size())) == 0)
                EXPECT_TRUE(lead.PictureIsPartial());
            SimrelDecoded d;
            EXPECT_EQ(DecodeForFeatures(bytes, &d), -1);
            EXPECT_TRUE(d.pixels.empty());
        }
    }
}
