// A picture the feature decoder cannot take as it is (a JPEG cut short) is read
// by the imaging control at a fraction of its size for its features: what it
// holds stays a few megabytes, and the rows that are there are the picture's.
#include "platform/simrel/simreldecode.h"
#include "search/similar/similarsearch.h"
#include "support/camerafaults.h"
#include "support/claimingfiles.h"
#include "support/peakmemory.h"
#include "support/testenv.h"

#include <QImage>
#include <cstring>
#include <gtest/gtest.h>

TEST(SimilarFeatures, AJpegCutShortIsReadAtAFractionOfItsSize)
{
    const QImage photo
        = camerafaults::Picture4000(camerafaults::Picture640(QStringLiteral("chelsea.png"), 1));
    ASSERT_FALSE(photo.isNull());
    const QByteArray whole = testsupport::LibjpegStream(photo, testsupport::JpegLayout::Interleaved, true);
    const QString dir = testsupport::MakeTempDir();
    const QString path = dir + QStringLiteral("/cut.jpg");
    ASSERT_TRUE(testsupport::WriteBytes(path, whole.left(whole.size() * 3 / 5)));
    const QString work = dir + QStringLiteral("/work.jpg");

    SimrelDecoded d;
    QString from;
    bool decoded = false;
    const double mib
        = testsupport::PeakGrowthMiB([&] { decoded = DecodeForFeatures(path, work, &d, &from); });
    ASSERT_TRUE(decoded);
    EXPECT_EQ(from, work) << "the direct decode refuses a stream cut short";
    ASSERT_GE(mib, 0) << "the peak of resident memory cannot be set back here";
    // The whole picture alone is 36 MB.
    EXPECT_LT(mib, 30) << "MiB held to take the features";
    ASSERT_GE(std::min(d.width, d.height), 128);
    ASSERT_LT(d.width, 1000) << "decoded at a fraction, not whole";
    // Its upper half against the photograph at the same size; the rows come
    // bottom-up.
    QImage got(d.width, d.height, QImage::Format_RGB888);
    for (int y = 0; y < d.height; ++y)
        std::memcpy(got.scanLine(y), d.pixels.data() + size_t(d.height - 1 - y) * size_t(3 * d.width),
            size_t(3 * d.width));
    const QImage reference = photo.scaled(d.width, d.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect top(0, 0, d.width, d.height / 2);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_GT(camerafaults::ChannelPsnr(got.copy(top), reference.copy(top), ch), 25.0)
            << "channel " << ch;
}
