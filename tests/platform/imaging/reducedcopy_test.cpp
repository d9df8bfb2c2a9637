// Display copies of part of a picture read from the picture as it is held: every
// depth gives the pixels of its 32-bit conversion, the averaged copy of far
// reductions takes the mean of each area, other sizes match Qt's smooth scaling
// exactly, and the resampling resize of the control keeps Qt's pixels while
// converting once.
#include "platform/imaging/lead.h"
#include "platform/imaging/reducedcopy.h"
#include "support/imaging_fixtures.h"

#include <gtest/gtest.h>

using namespace imagingtest;

namespace {

// The rounded mean of the 32-bit pixels of a rectangle.
QRgb Mean(const QImage& rgb32, const QRect& r)
{
    qint64 sr = 0, sg = 0, sb = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = rgb32.pixel(x, y);
            sr += qRed(c);
            sg += qGreen(c);
            sb += qBlue(c);
        }
    const qint64 n = qint64(r.width()) * r.height();
    return qRgb(int((sr + n / 2) / n), int((sg + n / 2) / n), int((sb + n / 2) / n));
}

QImage InFormat(const QImage& photo, QImage::Format format)
{
    if (format == QImage::Format_Indexed8)
        return MakeIndexed(photo.width(), photo.height(), MakePalette(200));
    if (format == QImage::Format_Mono)
        return photo.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    return photo.convertToFormat(format);
}

// A reduction by whole factors: each target pixel is the mean of its block of
// the part, whatever depth the picture is held at and wherever the part lies
// (an odd left edge catches a wrong byte offset of packed rows).
TEST(ReducedCopy, AveragedCopyTakesTheMeanOfEachAreaAtEveryDepth)
{
    const QImage photo = MakePhoto(301, 203);
    const QRect part(13, 7, 240, 160);
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32,
             QImage::Format_RGB555, QImage::Format_Indexed8, QImage::Format_Mono}) {
        SCOPED_TRACE(testing::Message() << "format " << int(format));
        const QImage source = InFormat(photo, format);
        const QImage wide = source.convertToFormat(QImage::Format_RGB32);
        const QImage reduced = AveragedCopy(source, part, QSize(60, 20)); // 4 x 8 blocks
        ASSERT_EQ(reduced.size(), QSize(60, 20));
        EXPECT_EQ(reduced.format(), QImage::Format_RGB32);
        for (const QPoint at : {QPoint(0, 0), QPoint(59, 19), QPoint(31, 9), QPoint(7, 13)})
            EXPECT_EQ(
                reduced.pixel(at), Mean(wide, QRect(part.left() + at.x() * 4, part.top() + at.y() * 8, 4, 8)))
                << at.x() << ',' << at.y();
    }
}

// Any ratio stays close to Qt's smooth scaling of the 32-bit picture; a part
// reaching past the picture is clipped to it; nothing is enlarged.
TEST(ReducedCopy, UnevenRatiosStayCloseToSmoothScaling)
{
    const QImage source = MakePhoto(1500, 1000).convertToFormat(QImage::Format_RGB888);
    const QImage reference = source.convertToFormat(QImage::Format_RGB32)
                                 .scaled(233, 151, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage reduced = AveragedCopy(source, QRect(-50, -50, 2000, 2000), QSize(233, 151));
    ASSERT_EQ(reduced.size(), reference.size());
    int worst = 0;
    qint64 total = 0;
    for (int y = 0; y < reduced.height(); ++y)
        for (int x = 0; x < reduced.width(); ++x) {
            const QRgb a = reduced.pixel(x, y), b = reference.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                std::abs(qBlue(a) - qBlue(b))});
            worst = std::max(worst, d);
            total += d;
        }
    // Only at the sharp edges of the shapes do they differ by more than rounding
    // (the share of an edge pixel an area takes).
    EXPECT_LE(worst, 64);
    EXPECT_LE(double(total) / (233.0 * 151.0), 1.0);
    EXPECT_TRUE(AveragedCopy(source, source.rect(), QSize(1600, 100)).isNull());
}

// Short of a far reduction of a big part (and for enlargements) the part is
// converted alone and scaled as Qt scales it; an empty part or size gives
// nothing.
TEST(ReducedCopy, NearSizesScaleThePartSmoothly)
{
    const QImage source = MakePhoto(400, 300).convertToFormat(QImage::Format_RGB888);
    const QRect part(50, 40, 200, 150);
    for (const QSize size : {QSize(60, 40), QSize(150, 100), QSize(200, 150), QSize(500, 300)}) {
        SCOPED_TRACE(testing::Message() << size.width() << 'x' << size.height());
        const QImage expected = source.copy(part)
                                    .convertToFormat(QImage::Format_RGB32)
                                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_EQ(ReducedCopy(source, part, size), expected);
    }
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_Mono}) {
        const QImage held = InFormat(MakePhoto(400, 300), format);
        const QImage piece = PartAsRgb32(held, part);
        EXPECT_EQ(piece, held.copy(part).convertToFormat(QImage::Format_RGB32)) << int(format);
        EXPECT_NE(piece.constBits(), held.constBits()); // a copy of its own
    }
    EXPECT_TRUE(FarReduction(QSize(12000, 9000), QSize(1200, 900)));
    EXPECT_TRUE(FarReduction(QSize(6000, 4000), QSize(600, 400)));
    EXPECT_FALSE(FarReduction(QSize(4000, 3000), QSize(800, 600))) << "small enough to convert";
    EXPECT_FALSE(FarReduction(QSize(12000, 9000), QSize(3000, 2250))) << "near the size shown";
    EXPECT_FALSE(FarReduction(QSize(40000, 3000), QSize(800, 6000))) << "a side enlarged";
    // A far reduction of a big part is the averaged copy.
    QImage big(6000, 3000, QImage::Format_RGB888);
    big.fill(QColor(10, 200, 30));
    QPainter(&big).fillRect(1000, 500, 3001, 1333, QColor(250, 40, 90));
    ASSERT_TRUE(FarReduction(big.size(), QSize(600, 300)));
    EXPECT_EQ(ReducedCopy(big, big.rect(), QSize(600, 300)), AveragedCopy(big, big.rect(), QSize(600, 300)));
    EXPECT_TRUE(ReducedCopy(source, QRect(500, 500, 10, 10), QSize(5, 5)).isNull());
    EXPECT_TRUE(PartAsRgb32(source, QRect(500, 500, 10, 10)).isNull());
    EXPECT_TRUE(ReducedCopy(source, part, QSize(0, 5)).isNull());
    EXPECT_TRUE(ReducedCopy(QImage(), part, QSize(5, 5)).isNull());
}

// The control's resampling resize gives Qt's own smooth scaling of the picture,
// pixel for pixel, at the picture's depth; the display resize keeps the depth
// and averages a far reduction.
TEST(ReducedCopy, ControlResizesKeepTheirPixelsAndDepth)
{
    const QImage photo = MakePhoto(900, 600);
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_RGB555}) {
        SCOPED_TRACE(testing::Message() << "format " << int(format));
        CLead lead;
        ASSERT_EQ(lead.SetImage(photo), 0);
        const short bits = format == QImage::Format_RGB888 ? 24 : format == QImage::Format_RGB555 ? 16 : 32;
        if (bits == 24) {
            ASSERT_EQ(lead.SetImage24(photo.convertToFormat(QImage::Format_RGB888), 0, 0), 0);
        } else if (bits == 16) {
            ASSERT_EQ(lead.SetColorResolution(16, 0, 0, 0), 0);
        }
        ASSERT_EQ(lead.PictureBits(), bits);
        const QImage held = lead.PictureImage();

        CLead resampled;
        resampled.SetPictureHandle(lead.PictureHandle());
        ASSERT_EQ(resampled.ResizePicture(250, 170, IMG_RESIZE_RESAMPLE), 0);
        EXPECT_EQ(resampled.PictureBits(), bits);
        EXPECT_EQ(resampled.PictureImage(),
            held.scaled(250, 170, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(held.format()));

        CLead display;
        display.SetPictureHandle(lead.PictureHandle());
        ASSERT_EQ(display.ResizePicture(300, 200, IMG_RESIZE_DISPLAY), 0);
        EXPECT_EQ(display.PictureBits(), bits);
        EXPECT_EQ(display.PictureImage(),
            ReducedCopy(held, held.rect(), QSize(300, 200)).convertToFormat(held.format()));
        // The picture it was made from is untouched.
        EXPECT_EQ(lead.PictureImage(), held);
    }
}

} // namespace
