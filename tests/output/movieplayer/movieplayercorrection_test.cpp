// The movie player while a video is being corrected: the picture alone on
// black, no status texts, the slider and buttons below the client area; and the
// usual face again once the frame's flag is cleared.
#include "output/movieplayer/movieplayerwnd.h"
#include "support/currentalbumtest.h"
#include "support/videofixtures.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

class MoviePlayerCorrectionTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        m_dir = testsupport::MakeTempDir(QStringLiteral("correcting"));
        m_path = m_dir + QStringLiteral("/clip.mpg");
        ASSERT_TRUE(testsupport::WriteTestVideo(m_path));
        ItemData item;
        item.Title = QStringLiteral("clip");
        item.Ext = QStringLiteral("mpg");
        item.ItemType = IT_VIDEO;
        item.FolderNo = m_root.FolderNo;
        ASSERT_TRUE(db().AddItem(item));
        ThumbData t;
        t.ItemNo = item.ItemNo;
        t.ThumbSizeX = t.ThumbSizeY = 8;
        t.ThumbData = QByteArray("thumbnail bytes");
        ASSERT_TRUE(db().AddThumbnail(t));
        m_itemNo = item.ItemNo;
    }
    void TearDown() override
    {
        MainFrame().Settings().m_bMovieCorrecting = 0;
        CurrentAlbumTest::TearDown();
    }

    // Whether any pixel of the window outside the picture has a colour other
    // than black.
    static int ColouredPixelsOutside(const QImage& img, const QRect& movie)
    {
        int coloured = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!movie.contains(x, y) && (img.pixel(x, y) & 0xFFFFFF) != 0)
                    ++coloured;
        return coloured;
    }

    QString m_dir;
    QString m_path;
    qint32 m_itemNo = 0;
};

TEST_F(MoviePlayerCorrectionTest, OnlyThePictureOnBlackWhileCorrecting)
{
    MainFrame().Settings().m_bMovieCorrecting = 1;
    QWidget host;
    host.resize(400, 240);
    auto* player = new CMoviePlayerWnd(&host);
    player->setGeometry(0, 0, 400, 240);
    player->SetItemNoSource([this] { return m_itemNo; });
    player->SetSizeMode(3); // fitted to the window, as the correction dialog shows it
    player->Reset();
    host.show();
    ASSERT_TRUE(player->Open(m_path, QStringLiteral("mpg"), false, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player->GetCurrentFrame().isNull(); }, 60000));

    // The 160 x 120 picture fitted to the whole height (not height - 65) and
    // centred.
    EXPECT_TRUE(CMoviePlayerWnd::InCorrectionMode());
    EXPECT_EQ(player->GetMovieRect(), QRect(40, 0, 320, 240));
    // The slider and every button lie below the client area.
    EXPECT_GE(player->GetSlider()->geometry().top(), player->height());
    for (const int id : {CMoviePlayerWnd::IDC_PLAY, CMoviePlayerWnd::IDC_STOP, CMoviePlayerWnd::IDC_PAUSE,
             CMoviePlayerWnd::IDC_VOLUME, CMoviePlayerWnd::IDC_EXTRACT, CMoviePlayerWnd::IDC_THUMBNAIL})
        EXPECT_FALSE(player->rect().intersects(player->GetButton(id)->geometry())) << id;
    // No status strip, no file name or state text: black beside the picture.
    EXPECT_FALSE(player->GetStateText().isEmpty()); // the state is kept, only not drawn
    const QImage shown = player->grab().toImage();
    EXPECT_EQ(ColouredPixelsOutside(shown, player->GetMovieRect()), 0);
    const QColor middle = shown.pixelColor(player->GetMovieRect().center());
    EXPECT_GT(middle.red() + middle.green() + middle.blue(), 60) << "the picture is drawn";

    // Once the flag is cleared the next layout is the usual one: the strip on
    // top, the controls inside.
    MainFrame().Settings().m_bMovieCorrecting = 0;
    player->resize(400, 300);
    EXPECT_FALSE(CMoviePlayerWnd::InCorrectionMode());
    EXPECT_EQ(player->GetSlider()->geometry().top(), 300 - 65);
    EXPECT_TRUE(player->rect().contains(player->GetButton(CMoviePlayerWnd::IDC_PLAY)->geometry()));
    const QImage usual = player->grab().toImage();
    EXPECT_EQ(usual.pixelColor(2, 2), QColor(192, 192, 255));
    EXPECT_GT(ColouredPixelsOutside(usual, player->GetMovieRect()), 0);
    player->Close();
}

} // namespace
