// The control's size unit, combining, painting into a painter and drawn text.
#include "platform/imaging/lead.h"
#include "support/testenv.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A twip is 1/1440 inch, so a pixel is 1440 / 96 = 15 twips without a resolution and 1440 / 300 =
// 4.8 at 300 dpi: 300 pixels are 4500 twips, then 1440.
TEST(LeadUnits, TwipsFollowTheResolutionAnd96WithoutOne)
{
    CLead lead;
    ASSERT_EQ(lead.CreateBitmap(300, 150, 24), 0);
    lead.SetSizeUnit(IMG_UNIT_TWIPS);
    EXPECT_FLOAT_EQ(lead.PictureWidth(), 300 * 15.f);
    lead.SetXResolution(300);
    lead.SetYResolution(300);
    EXPECT_FLOAT_EQ(lead.PictureWidth(), 1440.f);
    EXPECT_FLOAT_EQ(lead.PictureHeight(), 720.f);
    // Sizes given are twips too.
    ASSERT_EQ(lead.ResizePicture(720, 360, IMG_RESIZE_RESAMPLE), 0);
    // Back in pixels, the resize shows its real result: 720 / 4.8 = 150 and 360 / 4.8 = 75.
    lead.SetSizeUnit(IMG_UNIT_PIXELS);
    EXPECT_EQ(lead.PictureWidth(), 150);
    EXPECT_EQ(lead.PictureHeight(), 75);

    // File information in twips by the file's resolution.
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::red);
    // QImage keeps whole dots per metre, so 144 dpi becomes 5669, slightly less than 144. Hence
    // the tolerance of 1 around 200 * 1440 / 144 = 2000.
    img.setDotsPerMeterX(qRound(144 / 0.0254));
    img.setDotsPerMeterY(qRound(144 / 0.0254));
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/r.png");
    ASSERT_TRUE(img.save(path));
    CLead info;
    ASSERT_EQ(info.Info().ReadFileInfo(path, 0, 0), 0);
    // Set after the file was read, so the sizes must be converted when they are asked for.
    info.SetSizeUnit(IMG_UNIT_TWIPS);
    EXPECT_NEAR(info.Info().InfoWidth(), 2000, 1);
    EXPECT_NEAR(info.Info().InfoHeight(), 1000, 1);
    // A file that is no picture gives no information.
    ASSERT_TRUE(testsupport::WriteBytes(path, "not a picture"));
    EXPECT_NE(info.Info().ReadFileInfo(path, 0, 0), 0);
}

TEST(LeadUnits, CombineCopiesAndACopiedHandleOutlivesItsSource)
{
    CLead dest, copy;
    auto source = std::make_unique<CLead>();
    ASSERT_EQ(dest.CreateBitmap(100, 100, 24), 0);
    // The back colour has to come before CreateBitmap, which fills the new picture with it; dest,
    // given none, starts white.
    source->SetBackColor(0x0000FF); // red
    ASSERT_EQ(source->CreateBitmap(20, 20, 24), 0);
    ASSERT_EQ(dest.Combine(10, 10, 20, 20, source->PictureHandle(), 0, 0, IMG_COMBINE_COPY), 0);
    EXPECT_EQ(dest.ToImage().pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(dest.ToImage().pixelColor(50, 50), QColor(Qt::white));
    // An unsupported combine mode must be reported by a nonzero result.
    EXPECT_NE(dest.Combine(0, 0, 5, 5, source->PictureHandle(), 0, 0, 801), 0);
    copy.SetPictureHandle(source->PictureHandle());
    // Destroying the source shows that the copy keeps the pixels alive by itself.
    source.reset();
    EXPECT_EQ(copy.PictureWidth(), 20);
    EXPECT_EQ(copy.ToImage().pixelColor(1, 1), QColor(Qt::red));
}

TEST(LeadUnits, PaintToAndText)
{
    CLead lead;
    ASSERT_EQ(lead.CreateBitmap(40, 20, 24), 0);
    QImage target(80, 40, QImage::Format_RGB32);
    // Black beforehand, so white in the last corner proves that the 40 x 20 picture was stretched
    // over the whole target.
    target.fill(Qt::black);
    QPainter p(&target);
    EXPECT_TRUE(lead.PaintTo(p, QRectF(0, 0, 80, 40)));
    // Painting must be finished before the target's pixels are read.
    p.end();
    EXPECT_EQ(target.pixelColor(79, 39), QColor(Qt::white));

    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    lead.Drawing().SetTextFont(font);
    lead.Drawing().SetTextColor(0xFF0000); // blue
    EXPECT_GT(lead.Drawing().TextWidth(QStringLiteral("AB")), lead.Drawing().TextWidth(QStringLiteral("A")));
    EXPECT_GT(
        lead.Drawing().TextHeight(QStringLiteral("A\nB")), lead.Drawing().TextHeight(QStringLiteral("A")));
    ASSERT_EQ(lead.CreateBitmap(60, 30, 24), 0);
    lead.Drawing().SetTextRect(0, 0, 60, 30);
    ASSERT_EQ(lead.Drawing().DrawText(QStringLiteral("■")), 0);
    const QImage drawn = lead.ToImage();
    int blue = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            blue += drawn.pixelColor(x, y).blue() > 200 && drawn.pixelColor(x, y).red() < 80;
    // A loose lower bound, since the glyph's exact area depends on the font in use; the red limit
    // above keeps the white background out of the count.
    EXPECT_GT(blue, 20);
}

} // namespace
