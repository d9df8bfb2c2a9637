// The movie player on generated videos: what Open leaves shown and enabled in
// each branch, the broken-video rule, playing to the end, the size modes and the
// refusals.
#include "browser/context/browsercontext.h"
#include "output/movieplayer/movieplayerfactory.h"
#include "output/movieplayer/movieplayerwnd.h"
#include "support/currentalbumtest.h"

#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>

namespace {

// A one-colour video of w x h lasting the given seconds, written by the FFmpeg
// tool.
bool MakeVideo(const QString& path, const char* colour, double seconds, QSize size = QSize(320, 240))
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=%1:s=%2x%3:r=25:d=%4")
                .arg(QLatin1String(colour))
                .arg(size.width())
                .arg(size.height())
                .arg(seconds),
            QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class MoviePlayerTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        // The videos lie in the album's root folder, where their entries say.
        m_dir = m_albumDir;
        m_host.resize(640, 545);
        m_player = new CMoviePlayerWnd(&m_host);
        m_player->setGeometry(0, 0, 640, 545);
        m_player->Reset();
        m_host.show();
        m_player->SetContext(&m_context);
        m_player->SetItemIndexSource([this] { return m_index; });
    }
    void TearDown() override
    {
        delete m_player;
        g_ItemArray.RemoveAll();
        CurrentAlbumTest::TearDown();
    }

    // An entry of g_ItemArray for the video file (in the root folder), with a
    // stored thumbnail when asked.
    int addEntry(const QString& path, bool withThumbnail)
    {
        auto e = std::make_unique<ItemEntry>();
        const qint32 no = qint32(g_ItemArray.GetSize() + 1);
        e->Item.ItemNo = no;
        e->Item.Title = QFileInfo(path).completeBaseName();
        e->Item.Ext = QFileInfo(path).suffix();
        e->Item.ItemType = IT_VIDEO;
        e->Item.FolderNo = m_root.FolderNo;
        const int index = int(g_ItemArray.GetSize());
        g_ItemArray.SetAtGrow(index, std::move(e));
        if (withThumbnail) {
            ThumbData t;
            t.ItemNo = no;
            t.ThumbSizeX = t.ThumbSizeY = 8;
            t.ThumbData = QByteArray("thumbnail bytes");
            EXPECT_TRUE(db().AddThumbnail(t));
        }
        return index;
    }

    QString video(const QString& name, const char* colour, double seconds = 1.0)
    {
        const QString path = m_dir + u'/' + name;
        EXPECT_TRUE(MakeVideo(path, colour, seconds)) << qPrintable(name);
        return path;
    }

    bool waitForFrame()
    {
        return QTest::qWaitFor([&] { return !m_player->GetCurrentFrame().isNull(); }, 10000);
    }

    bool enabled(int id) const { return m_player->GetButton(id)->isEnabled(); }

    QString m_dir;
    QWidget m_host;
    // The browser's context the player is handed: the shown list alone.
    CBrowserContext m_context{g_ItemArray};
    CMoviePlayerWnd* m_player = nullptr;
    int m_index = -1;
};

// What an Open without playing leaves: the movie branch stopped, the player
// branch paused, both with the first picture, the slider over the duration at 0.
TEST_F(MoviePlayerTest, OpenWithoutPlayingShowsTheFirstPicture)
{
    struct Case {
        const char* name;
        const char* colour;
        QRgb expected;
        bool movieBranch;
        int state;
        const char* stateText;
    };
    const Case cases[] = {
        {"clip.mp4", "red", qRgb(255, 0, 0), true, IMoviePlayer::Stopped, "【停止中】"},
        {"clip.MOV", "red", qRgb(255, 0, 0), true, IMoviePlayer::Stopped, "【停止中】"},
        {"clip.avi", "blue", qRgb(0, 0, 255), false, IMoviePlayer::Paused, "【一時停止中】"},
        // A name beyond ASCII, as most of this program's users give.
        {"花火.mp4", "red", qRgb(255, 0, 0), true, IMoviePlayer::Stopped, "【停止中】"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = video(QString::fromUtf8(c.name), c.colour, 2.0);
        m_index = addEntry(path, true);
        const QString ext = QFileInfo(path).suffix();
        ASSERT_TRUE(m_player->Open(path, ext, false, true));
        EXPECT_EQ(m_player->IsQuickTime(), c.movieBranch);
        EXPECT_EQ(m_player->GetPlayState(), c.state);
        EXPECT_EQ(m_player->GetStateText(), QString::fromUtf8(c.stateText));
        EXPECT_EQ(m_player->GetFileName(), QString::fromUtf8(c.name));
        EXPECT_NEAR(m_player->GetDuration(), 2.0, 0.1);
        EXPECT_EQ(m_player->GetSlider()->minimum(), 0);
        EXPECT_EQ(m_player->GetSlider()->maximum(), int(m_player->GetDuration() * 1000));
        EXPECT_EQ(m_player->GetSlider()->value(), 0);
        EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_PLAY));
        EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_VOLUME));
        EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_EXTRACT));
        EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_THUMBNAIL));
        ASSERT_TRUE(waitForFrame());
        const QImage frame = m_player->GetCurrentFrame();
        const QRgb px = frame.pixel(frame.width() / 2, frame.height() / 2);
        EXPECT_NEAR(qRed(px), qRed(c.expected), 16);
        EXPECT_NEAR(qBlue(px), qBlue(c.expected), 16);
        // The picture is painted inside its box.
        const QImage shown = m_player->grab().toImage();
        const QPoint centre = m_player->GetMovieRect().center();
        EXPECT_NEAR(qRed(shown.pixel(centre)), qRed(c.expected), 16);
        EXPECT_NEAR(qBlue(shown.pixel(centre)), qBlue(c.expected), 16);
        ASSERT_TRUE(m_player->Close());
        ASSERT_TRUE(m_player->Reset());
        EXPECT_TRUE(m_player->GetPath().isEmpty());
        EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_PLAY));
        EXPECT_FALSE(m_player->GetSlider()->isEnabled());
    }
}

// A video whose item has no stored thumbnail cannot be played: the player branch
// refuses it at Open, the movie branch at Play; no message either way.
TEST_F(MoviePlayerTest, VideoWithoutStoredThumbnailIsBroken)
{
    testsupport::MessageRecorder messages;
    const QString a = video(QStringLiteral("a.avi"), "green");
    m_index = addEntry(a, false);
    ASSERT_FALSE(m_player->Open(a, QStringLiteral("avi"), false, true));
    EXPECT_TRUE(m_player->IsFailed());
    for (int id : {CMoviePlayerWnd::IDC_PLAY, CMoviePlayerWnd::IDC_VOLUME, CMoviePlayerWnd::IDC_EXTRACT,
             CMoviePlayerWnd::IDC_THUMBNAIL})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(m_player->GetSlider()->isEnabled());

    const QString b = video(QStringLiteral("b.mp4"), "green");
    m_index = addEntry(b, false);
    ASSERT_TRUE(m_player->Open(b, QStringLiteral("mp4"), false, true));
    EXPECT_FALSE(m_player->IsFailed()); // the next Open reset the failed state
    EXPECT_FALSE(m_player->Play());
    EXPECT_TRUE(m_player->IsFailed());
    EXPECT_NE(m_player->GetPlayState(), IMoviePlayer::Playing);
    EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_PLAY));
    EXPECT_EQ(messages.count(), 0u);
}

// Only the movie's own entry is tested: an index of -1, one past the list, or
// an entry of another file (here one without a thumbnail) opens the file
// without a test.
TEST_F(MoviePlayerTest, OnlyTheMoviesOwnEntryIsTested)
{
    const QString other = video(QStringLiteral("other.avi"), "green");
    const int otherIndex = addEntry(other, false);
    const QString c = video(QStringLiteral("c.avi"), "green");
    for (const int index : {-1, 7, otherIndex}) {
        SCOPED_TRACE(index);
        m_index = index;
        EXPECT_TRUE(m_player->Open(c, QStringLiteral("avi"), false, true));
        EXPECT_FALSE(m_player->IsFailed());
        EXPECT_EQ(m_player->GetItemIndex(), -1);
        EXPECT_TRUE(m_player->Play());
        EXPECT_TRUE(m_player->Close());
    }
}

// Playing to the end stops by itself, puts the slider back to 0, enables Play and
// tells the host each state.
TEST_F(MoviePlayerTest, PlayingToTheEndStops)
{
    for (const char* name : {"end.mp4", "end.avi"}) {
        SCOPED_TRACE(name);
        const QString path = video(QString::fromLatin1(name), "yellow", 1.0);
        m_index = addEntry(path, true);
        QList<int> states;
        m_player->SetStateListener([&](int s) { states << s; });
        ASSERT_TRUE(m_player->Open(path, QFileInfo(path).suffix(), true, false));
        EXPECT_EQ(m_player->GetPlayState(), IMoviePlayer::Playing);
        EXPECT_EQ(m_player->GetStateText(), QStringLiteral("【再生中】"));
        EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_PLAY));
        EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_STOP));
        EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_PAUSE));
        EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_EXTRACT));
        EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_THUMBNAIL));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return m_player->GetPlayState() == IMoviePlayer::Stopped; }, 60000));
        EXPECT_EQ(m_player->GetSlider()->value(), 0);
        EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_PLAY));
        EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_STOP));
        EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_THUMBNAIL));
        EXPECT_EQ(states.last(), IMoviePlayer::Stopped);
        EXPECT_TRUE(states.contains(IMoviePlayer::Playing));
        m_player->SetStateListener(nullptr);
    }
}

// Pause and Stop as the buttons see them.
TEST_F(MoviePlayerTest, PauseAndStopButtons)
{
    const QString path = video(QStringLiteral("long.mp4"), "white", 5.0);
    m_index = addEntry(path, true);
    ASSERT_TRUE(m_player->Open(path, QStringLiteral("mp4"), false, true));
    QTest::mouseClick(m_player->GetButton(CMoviePlayerWnd::IDC_PLAY), Qt::LeftButton);
    EXPECT_EQ(m_player->GetPlayState(), IMoviePlayer::Playing);
    QTest::mouseClick(m_player->GetButton(CMoviePlayerWnd::IDC_PAUSE), Qt::LeftButton);
    EXPECT_EQ(m_player->GetPlayState(), IMoviePlayer::Paused);
    EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_PLAY));
    EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_STOP));
    EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_PAUSE));
    QTest::mouseClick(m_player->GetButton(CMoviePlayerWnd::IDC_STOP), Qt::LeftButton);
    EXPECT_EQ(m_player->GetPlayState(), IMoviePlayer::Stopped);
    EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_STOP));
    EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_PAUSE));
    // A double click in the picture plays; one on the controls' band does not.
    QTest::mouseDClick(m_player, Qt::LeftButton, {}, QPoint(320, 545 - 30));
    EXPECT_EQ(m_player->GetPlayState(), IMoviePlayer::Stopped);
    QTest::mouseDClick(m_player, Qt::LeftButton, {}, QPoint(320, 200));
    EXPECT_EQ(m_player->GetPlayState(), IMoviePlayer::Playing);
    // In the calendar the extract button stays off when the movie stops.
    testsupport::FakeMainFrame frame;
    frame.settings.m_bCalendarView = 1;
    ScopedSeams seams(SeamSet().set<IMainFrame>(&frame));
    ASSERT_TRUE(m_player->Stop());
    EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_EXTRACT));
    EXPECT_TRUE(enabled(CMoviePlayerWnd::IDC_THUMBNAIL));
}

// Refusals: a gone file at Play says so; a movie-branch file that cannot be read
// as a movie, or while the video layer is not ready, leaves the player reset.
TEST_F(MoviePlayerTest, Refusals)
{
    testsupport::MessageRecorder messages;
    const QString path = video(QStringLiteral("gone.avi"), "red");
    m_index = addEntry(path, true);
    ASSERT_TRUE(m_player->Open(path, QStringLiteral("avi"), false, true));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(m_player->Play());
    EXPECT_EQ(messages.lastText(), QStringLiteral("選択されたファイルが存在しません。"));

    const QString garbage = m_dir + QStringLiteral("/noise.mp4");
    ASSERT_TRUE(testsupport::WriteBytes(garbage, QByteArray(4096, '\x33')));
    EXPECT_FALSE(m_player->Open(garbage, QStringLiteral("mp4"), false, true));
    EXPECT_TRUE(m_player->GetPath().isEmpty());
    EXPECT_FALSE(enabled(CMoviePlayerWnd::IDC_PLAY));

    testsupport::FakeMainFrame frame;
    frame.videoLayerReady = false;
    ScopedSeams seams(SeamSet().set<IMainFrame>(&frame));
    EXPECT_FALSE(m_player->Open(video(QStringLiteral("ok.mov"), "red"), QStringLiteral("mov"), false, true));
    EXPECT_TRUE(m_player->GetPath().isEmpty());
}

// The movie-size preference, the scale it gives and the centred box.
TEST_F(MoviePlayerTest, SizeModes)
{
    struct Case {
        int preference;
        int displaySize;
        QSize expected; // the box of a 320 x 240 movie in a 640 x 545 window
    };
    // The picture area is 458 high (from 21 to 479): double size is held to it.
    const Case cases[] = {
        {0, CMoviePlayerWnd::DS_HALF, QSize(160, 120)},
        {1, CMoviePlayerWnd::DS_NATURAL, QSize(320, 240)},
        {2, CMoviePlayerWnd::DS_DOUBLE, QSize(610, 457)},
        {3, CMoviePlayerWnd::DS_FIT, QSize(610, 457)},
    };
    const QString path = video(QStringLiteral("size.mp4"), "red");
    m_index = addEntry(path, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        m_player->SetSizeMode(c.preference);
        EXPECT_EQ(m_player->GetDisplaySize(), c.displaySize);
        ASSERT_TRUE(m_player->Open(path, QStringLiteral("mp4"), false, true));
        const QRect box = m_player->GetMovieRect();
        EXPECT_EQ(box.size(), c.expected);
        EXPECT_EQ(box.left(), (640 - c.expected.width()) / 2);
        EXPECT_EQ(box.top(), 21 + (479 - 21 - c.expected.height()) / 2);
    }
    EXPECT_EQ(CMoviePlayerWnd::DisplaySizeFor(4), CMoviePlayerWnd::DS_FULLSCREEN);
    EXPECT_EQ(CMoviePlayerWnd::DisplaySizeFor(-1), CMoviePlayerWnd::DS_FULLSCREEN);
    // Full screen scales to the screen whatever the window.
    EXPECT_EQ(
        CMoviePlayerWnd::FitScale(CMoviePlayerWnd::DS_FULLSCREEN, 10, 10, QSize(320, 240), QSize(1280, 1024)),
        4000);
    EXPECT_EQ(
        CMoviePlayerWnd::FitScale(CMoviePlayerWnd::DS_FIT, 640, 458, QSize(0, 0), QSize(1280, 1024)), 0);
}

// The controls each mode shows.
TEST_F(MoviePlayerTest, ShowControls)
{
    struct Case {
        int mode;
        bool slider;
        bool playPauseStopVolume;
    };
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, true, false}};
    for (const Case& c : cases) {
        m_player->ShowControls(c.mode);
        EXPECT_EQ(m_player->GetSlider()->isVisible(), c.slider) << c.mode;
        for (int id : {CMoviePlayerWnd::IDC_PLAY, CMoviePlayerWnd::IDC_PAUSE, CMoviePlayerWnd::IDC_STOP,
                 CMoviePlayerWnd::IDC_VOLUME})
            EXPECT_EQ(m_player->GetButton(id)->isVisible(), c.playPauseStopVolume) << c.mode << ' ' << id;
        EXPECT_FALSE(m_player->GetButton(CMoviePlayerWnd::IDC_EXTRACT)->isVisible());
        EXPECT_FALSE(m_player->GetButton(CMoviePlayerWnd::IDC_THUMBNAIL)->isVisible());
    }
    m_player->ShowControls(7); // changes nothing
    EXPECT_TRUE(m_player->GetSlider()->isVisible());
}

// The buttons show pictures as every bar does, with Japanese tooltips and no
// English captions; the play button's picture is drawn (not a blank face).
TEST_F(MoviePlayerTest, ButtonsShowThemedPicturesWithJapaneseTips)
{
    const struct {
        int id;
        const char* tip;
    } buttons[]{{CMoviePlayerWnd::IDC_PLAY, "再生"}, {CMoviePlayerWnd::IDC_STOP, "停止"},
        {CMoviePlayerWnd::IDC_PAUSE, "一時停止"}, {CMoviePlayerWnd::IDC_VOLUME, "ボリューム調整"},
        {CMoviePlayerWnd::IDC_EXTRACT, "画像抽出"},
        {CMoviePlayerWnd::IDC_THUMBNAIL, "現在のフレームをサムネイルに設定する"}};
    for (const auto& b : buttons) {
        QPushButton* button = m_player->GetButton(b.id);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().isNull()) << b.tip;
        EXPECT_TRUE(button->text().isEmpty()) << qPrintable(button->text());
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tip));
    }
    // The icon as drawn: a picture of more than one colour.
    const QImage face = m_player->GetButton(CMoviePlayerWnd::IDC_PLAY)->icon().pixmap(24, 24).toImage();
    ASSERT_FALSE(face.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            colours.insert(face.pixel(x, y));
    EXPECT_GT(colours.size(), 2);
}

// The seam: the registered factory makes real players; without it the
// substitute's window opens nothing.
TEST_F(MoviePlayerTest, FactoryThroughTheSeam)
{
    const QString path = video(QStringLiteral("seam.avi"), "red");
    m_index = addEntry(path, true);
    {
        auto empty = CreateMoviePlayer(&m_host);
        EXPECT_FALSE(empty->Open(path, QStringLiteral("avi"), false, true));
        EXPECT_EQ(empty->GetPlayState(), IMoviePlayer::Stopped);
    }
    MoviePlayerFactory factory;
    ScopedSeams seams(SeamSet().set<IMoviePlayerFactory>(&factory));
    auto player = CreateMoviePlayer(&m_host);
    ASSERT_TRUE(dynamic_cast<CMoviePlayerWnd*>(player.get()));
    EXPECT_EQ(player->Widget()->parentWidget(), &m_host);
    player->SetContext(&m_context);
    player->SetItemIndexSource([this] { return m_index; });
    EXPECT_TRUE(player->Open(path, QStringLiteral("avi"), false, true));
    EXPECT_EQ(player->GetPlayState(), IMoviePlayer::Paused);
}

// A drag seeks; a press and release of the thumb without a move does not.
TEST_F(MoviePlayerTest, SliderDragSeeks)
{
    const QString path = video(QStringLiteral("drag.mp4"), "red", 4.0);
    m_index = addEntry(path, true);
    ASSERT_TRUE(m_player->Open(path, QStringLiteral("mp4"), false, true));
    ASSERT_TRUE(m_player->SetPosition(1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(m_player->GetPositionSeconds() - 1.0) < 0.05; }, 60000));
    EXPECT_EQ(m_player->GetSlider()->value(), 1000);
    QSlider* s = m_player->GetSlider();
    s->setSliderDown(true);
    s->setSliderPosition(3000);
    s->setSliderDown(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(m_player->GetPositionSeconds() - 3.0) < 0.05; }, 60000));
    m_player->SetPosition(2000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(m_player->GetPositionSeconds() - 2.0) < 0.05; }, 60000));
    // The thumb stands elsewhere (a value set without a move seeks nothing); a
    // press and a release there must not take the movie to it.
    s->setValue(500);
    s->setSliderDown(true);
    s->setSliderDown(false);
    QTest::qWait(500);
    EXPECT_NEAR(m_player->GetPositionSeconds(), 2.0, 0.05);
}

} // namespace

namespace {

// Opened in the background, as the preview opens its movie: the movie opens
// once read; a Play asked meanwhile (the double click on its cell) plays it
// once open, with no message; a second movie asked meanwhile takes the first
// one's place, which never opens.
TEST_F(MoviePlayerTest, OpenInBackgroundOpensTheLastMovieAskedFor)
{
    const QString first = video(QStringLiteral("first.mp4"), "blue", 2.0);
    const QString second = video(QStringLiteral("second.avi"), "red", 2.0);
    m_index = addEntry(second, true);
    testsupport::MessageRecorder boxes;
    QSignalSpy finished(m_player, &CMoviePlayerWnd::openFinished);
    m_player->OpenInBackground(first, QStringLiteral("mp4"), false, true);
    m_player->OpenInBackground(second, QStringLiteral("avi"), false, true);
    EXPECT_EQ(m_player->GetOpeningPath(), second);
    EXPECT_TRUE(m_player->Play());
    ASSERT_TRUE(finished.wait(60000));
    // Whatever the first one's reading came back with has come back.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), second);
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    EXPECT_EQ(m_player->GetPath(), second);
    EXPECT_TRUE(m_player->GetOpeningPath().isEmpty());
    EXPECT_EQ(m_player->GetPlayState(), IMoviePlayer::Playing);
    EXPECT_NEAR(m_player->GetDuration(), 2.0, 0.1);
    ASSERT_TRUE(waitForFrame());
    const QImage frame = m_player->GetCurrentFrame();
    EXPECT_GT(qRed(frame.pixel(frame.width() / 2, frame.height() / 2)), 200);
    EXPECT_EQ(boxes.count(), 0u) << qPrintable(boxes.lastText());

    // A Close while a movie is read drops it.
    m_player->OpenInBackground(first, QStringLiteral("mp4"), false, true);
    m_player->Close();
    m_player->Reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(m_player->GetPath().isEmpty());
}

} // namespace
