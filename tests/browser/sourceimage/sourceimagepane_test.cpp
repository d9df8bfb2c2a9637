/*
 * Checks a pane that shows one picture scaled to fit, with its shape kept and the spare room split
 * evenly on both sides. SetImage takes a path and whether to show it; the pane then holds the full
 * picture and a scaled one for display, and a resize fits again from the full one. The tests write
 * small pictures to a temporary directory and read the position of the display window, its
 * visibility and the picture sizes.
 */
#include "browser/sourceimage/sourceimagepane.h"
#include "support/imaging_fixtures.h"
#include "support/testenv.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Writing the same name again replaces the file, which the test of repeated paths relies on. A
// failed save is recorded but the path is still returned.
QString WritePicture(const QString& dir, const QString& name, int w, int h, QColor fill)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    const QString path = dir + QLatin1Char('/') + name;
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

TEST(SourceImagePaneTest, FitFillsOneDirectionAndCentresTheOther)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("srcpane"));
    struct Case {
        const char* name;
        int iw, ih;
        QRect expected; // in a 200 x 100 pane
    };
    // The scale is the smaller of 200 / width and 100 / height. For 100 x 400 it is 0.25, giving
    // 25 x 100; the left edge is (200 - 25) / 2 = 87.5, cut to 87.
    const Case cases[]{
        {"wide picture", 400, 100, QRect(0, 25, 200, 50)},
        {"tall picture", 100, 400, QRect(87, 0, 25, 100)},
        {"small picture grows", 20, 10, QRect(0, 0, 200, 100)},
        {"same shape", 600, 300, QRect(0, 0, 200, 100)},
    };
    for (const Case& c : cases) {
        CSourceImagePane pane;
        pane.resize(200, 100);
        // The pane must be shown, because Qt reports a child window as visible only when its
        // parents are.
        pane.show();
        const QString path
            = WritePicture(dir, QString::fromLatin1(c.name) + QStringLiteral(".png"), c.iw, c.ih, Qt::red);
        pane.SetImage(path, true);
        ASSERT_TRUE(pane.IsShown()) << c.name;
        EXPECT_EQ(pane.DisplayImage().View().GetWindow()->geometry(), c.expected) << c.name;
        EXPECT_TRUE(pane.DisplayImage().View().GetWindow()->isVisible()) << c.name;
        EXPECT_EQ(int(pane.DisplayImage().PictureWidth()), c.expected.width()) << c.name;
        EXPECT_EQ(int(pane.DisplayImage().PictureHeight()), c.expected.height()) << c.name;
        EXPECT_EQ(int(pane.FullImage().PictureWidth()), c.iw) << c.name << ": the full picture is kept";
    }
}

TEST(SourceImagePaneTest, ResizeFitsAgainFromTheFullPicture)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("srcpane"));
    CSourceImagePane pane;
    pane.resize(200, 100);
    pane.show();
    pane.SetImage(WritePicture(dir, QStringLiteral("a.png"), 400, 400, Qt::blue), true);
    EXPECT_EQ(pane.DisplayImage().View().GetWindow()->geometry(), QRect(50, 0, 100, 100));
    // At first 400 x 400 shrinks to 100 x 100. Now the height of 300 sets the scale, so the
    // picture is 300 wide and starts at (400 - 300) / 2 = 50.
    pane.resize(400, 300);
    EXPECT_EQ(pane.DisplayImage().View().GetWindow()->geometry(), QRect(50, 0, 300, 300));
    // The display picture itself has 300 columns, so it was scaled anew and the window did not
    // merely stretch the old 100.
    EXPECT_EQ(int(pane.DisplayImage().PictureWidth()), 300);
}

TEST(SourceImagePaneTest, OnlyALoadedPictureCounts)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("srcpane"));
    const QString broken = dir + QStringLiteral("/broken.jpg");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF\xE0 not really a picture", 30);
    }
    struct Case {
        const char* name;
        QString path;
        bool show;
    };
    const Case cases[]{
        {"missing file", dir + QStringLiteral("/none.png"), true},
        {"broken picture", broken, true},
        {"not asked to show", WritePicture(dir, QStringLiteral("b.png"), 40, 40, Qt::green), false},
        {"emptied", QString(), false},
    };
    for (const Case& c : cases) {
        CSourceImagePane pane;
        pane.resize(200, 100);
        pane.show();
        // A good picture is shown first, so each case has to take something away and cannot pass
        // just because the pane was empty.
        pane.SetImage(WritePicture(dir, QStringLiteral("first.png"), 40, 40, Qt::green), true);
        ASSERT_TRUE(pane.IsShown());
        pane.SetImage(c.path, c.show);
        EXPECT_FALSE(pane.IsShown()) << c.name;
        // The path asked for is remembered even when nothing could be loaded or shown.
        EXPECT_EQ(pane.Path(), c.path) << c.name;
        EXPECT_FALSE(pane.DisplayImage().View().GetWindow()->isVisible()) << c.name;
        EXPECT_EQ(pane.DisplayImage().PictureHandle(), 0) << c.name;
        pane.resize(300, 150); // no fit of a picture that is not there
        EXPECT_FALSE(pane.DisplayImage().View().GetWindow()->isVisible()) << c.name;
    }
}

TEST(SourceImagePaneTest, SamePathTwiceLoadsOnce)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("srcpane"));
    CSourceImagePane pane;
    pane.resize(100, 100);
    pane.show();
    const QString path = WritePicture(dir, QStringLiteral("p.png"), 50, 50, Qt::red);
    pane.SetImage(path, true);
    // The file changes under the same name: a second call must not read it.
    WritePicture(dir, QStringLiteral("p.png"), 50, 25, Qt::blue);
    pane.SetImage(path, true);
    // The 50 x 50 picture fills the pane. Had the file been read again, its new 50 x 25 shape
    // would give 100 x 50 at y = 25.
    EXPECT_EQ(pane.DisplayImage().View().GetWindow()->geometry(), QRect(0, 0, 100, 100));
    // The empty path replaces the remembered one, so the next call with the old path counts as new
    // and loads the file.
    pane.SetImage(QString(), false);
    pane.SetImage(path, true);
    EXPECT_EQ(pane.DisplayImage().View().GetWindow()->geometry(), QRect(0, 25, 100, 50))
        << "a new call reads it";
}

} // namespace
