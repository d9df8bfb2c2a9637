// Pictures with an Exif Orientation tag are shown as they were taken: a load of
// the file gives the upright picture, whole or reduced, its information gives
// the upright size, and the file itself is left as it is.
#include "platform/imaging/exifthumb.h"
#include "platform/imaging/lead.h"
#include "support/orientation_fixture.h"
#include "support/testenv.h"

#include <QCryptographicHash>
#include <QFile>

using namespace orientationtest;

namespace {

QByteArray HashOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

TEST(ImagingOrientation, EveryTagLoadsUpright)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("orient"));
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const QString path = dir + QStringLiteral("/o%1.jpg").arg(tag);
        ASSERT_TRUE(MakeOrientedJpeg(path, tag));
        const QByteArray before = HashOf(path);
        EXPECT_EQ(ReadExifOrientation(path), tag);

        CLead info;
        ASSERT_EQ(info.Info().ReadFileInfo(path, 0, 0), 0);
        EXPECT_EQ(int(info.Info().InfoWidth()), 96);
        EXPECT_EQ(int(info.Info().InfoHeight()), 64);

        CLead whole;
        ASSERT_EQ(whole.LoadFile(path, 0, 1, 1), 0);
        const QImage shown = whole.ToImage();
        EXPECT_EQ(shown.size(), QSize(96, 64));
        EXPECT_EQ(QuadrantsShown(shown), kUpright);

        // A reduced decode (thumbnails, previews) keeps the size asked for on
        // the upright sides.
        CLead reduced;
        reduced.SetLoadSizeHint(40, 20);
        ASSERT_EQ(reduced.LoadFile(path, 0, 1, 1), 0);
        const QImage small = reduced.ToImage();
        EXPECT_GE(small.width(), 40);
        EXPECT_GE(small.height(), 20);
        EXPECT_LT(small.width(), 96);
        EXPECT_EQ(small.width() * 2, small.height() * 3);
        EXPECT_EQ(QuadrantsShown(small), kUpright);

        EXPECT_EQ(HashOf(path), before) << "the file is left as it is";
    }
}

// A picture the control saves is upright, and its Exif block says so: a tag
// carried over from the original would turn it a second time.
TEST(ImagingOrientation, ASavedPictureIsUprightWithTagOne)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("orient-save"));
    const QString source = dir + QStringLiteral("/turned.jpg");
    ASSERT_TRUE(MakeOrientedJpeg(source, 6));
    CLead image;
    ASSERT_EQ(image.LoadFile(source, 0, 1, 1), 0);
    image.SetComment(5, QStringLiteral("Tavrenco"));
    const QString saved = dir + QStringLiteral("/saved.jpg");
    ASSERT_EQ(image.SaveFile(saved, 98, 24, 10, 0), 0);
    EXPECT_EQ(OrientationTagOf(saved), 1);
    CLead again;
    ASSERT_EQ(again.LoadFile(saved, 0, 1, 1), 0);
    EXPECT_EQ(again.ToImage().size(), QSize(96, 64));
    EXPECT_EQ(QuadrantsShown(again.ToImage()), kUpright);
}

// A thumbnail loaded apart from its file is turned by the file's tag; a broken
// or missing tag leaves a picture as stored.
TEST(ImagingOrientation, ApplyOrientationTurnsAHeldPicture)
{
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const QImage stored = StoredFor(Upright(), tag).convertToFormat(QImage::Format_RGB32);
        CLead image;
        ASSERT_EQ(image.SetImage(stored), 0);
        ASSERT_EQ(image.ApplyOrientation(tag), 0);
        EXPECT_EQ(QuadrantsShown(image.ToImage()), kUpright);
        EXPECT_EQ(QuadrantsShown(OrientedImage(stored, tag)), kUpright);
    }
    CLead image;
    ASSERT_EQ(image.SetImage(Upright()), 0);
    EXPECT_EQ(image.ApplyOrientation(0), 0);
    EXPECT_EQ(image.ApplyOrientation(9), 0);
    EXPECT_EQ(QuadrantsShown(image.ToImage()), kUpright);
    EXPECT_EQ(ReadExifOrientation(QStringLiteral("/nonexistent/x.jpg")), 1);
}

} // namespace
