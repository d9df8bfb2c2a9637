// The video correction dialog offscreen on generated videos: the operation
// buttons and the preview they build (counted at the converter), the playback
// ending after its seconds, the work files gone however the dialog is left,
// the overwrite through the dialog, and the real "before" player in its
// correction mode.
#include "browser/rewrite/videoconversion.h"
#include "correction/video/dlgcorrectmovie.h"
#include "output/movieplayer/movieplayerfactory.h"
#include "output/movieplayer/movieplayerwnd.h"
#include "output/videoconvert/videoconverterfactory.h"
#include "platform/settings/profile.h"
#include "store/sidefiles/sidefiles.h"
#include "support/currentalbumtest.h"
#include "support/platformfakes.h"
#include "support/videofixtures.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

using testsupport::ReadBytes;

// The "before" player as the dialog drives it: every call recorded, its state
// and position set by the test.
class FakeBeforePlayer final : public IMoviePlayer
{
public:
    // The widget belongs to its Qt parent, which deletes it; the fake only keeps the pointer.
    explicit FakeBeforePlayer(QWidget* parent)
        : widget(new QWidget(parent))
    {
    }
    QWidget* Widget() override { return widget; }
    bool Reset() override { return record("Reset"); }
    // The autoplay flag is written as a number, so opening walk.mpg without autoplay gives "Open
    // walk.mpg mpg 0". Opening leaves the state and the position alone.
    bool Open(const QString& path, const QString& extension, bool autoPlay, bool) override
    {
        opened = path;
        calls << QStringLiteral("Open %1 %2 %3").arg(QFileInfo(path).fileName(), extension).arg(autoPlay);
        return true;
    }
    bool Close() override { return record("Close"); }
    // Play and Stop both go back to the start, while Pause keeps the position, so a position set
    // by a test lasts until the next Play, Stop or SetPosition.
    bool Play() override
    {
        state = Playing;
        position = 0.0;
        return record("Play");
    }
    bool Stop() override
    {
        state = Stopped;
        position = 0.0;
        return record("Stop");
    }
    bool Pause() override
    {
        state = Paused;
        return record("Pause");
    }
    int GetPlayState() const override { return state; }
    void SetSizeMode(int) override { }
    void ShowControls(int) override { }
    // Milliseconds come in and seconds are kept: 1500 becomes 1.5. The call is not put in the
    // list, so the checks on the calls do not see seeks.
    bool SetPosition(qint64 ms) override
    {
        position = ms * 0.001;
        return true;
    }
    double GetPositionSeconds() const override { return position; }
    void SetItemIndexSource(std::function<int()>) override { }
    void SetStateListener(std::function<void(int)>) override { }

    // Returns true so that a method can note its call and report success in one statement.
    bool record(const char* call)
    {
        calls << QLatin1String(call);
        return true;
    }

    QWidget* widget;
    QStringList calls;
    QString opened;
    int state = Stopped;
    double position = 0.0;
};

// The dialog's side owns the player that Create returns. The pointer kept in last does not own it
// and may be used only while that player lives, so the tests read it before the dialog object goes
// out of scope.
class FakePlayerFactory final : public IMoviePlayerFactory
{
public:
    std::unique_ptr<IMoviePlayer> Create(QWidget* parent) override
    {
        auto p = std::make_unique<FakeBeforePlayer>(parent);
        last = p.get();
        return p;
    }
    FakeBeforePlayer* last = nullptr;
};

// The "after" player: the file it was given and what it was told.
class FakeSample final : public IMovieSample
{
public:
    explicit FakeSample(QWidget* parent)
        : widget(new QWidget(parent))
    {
    }
    QWidget* Widget() override { return widget; }
    // An empty path is stored like any other, which is how a test sees that the dialog has let go
    // of the sample. Stopped marks a newly set file; Stop itself leaves Paused.
    void SetFileName(const QString& path) override
    {
        file = path;
        state = IMoviePlayer::Stopped;
    }
    QString FileName() const override { return file; }
    void Play() override
    {
        ++plays;
        state = IMoviePlayer::Playing;
    }
    void Pause() override { state = IMoviePlayer::Paused; }
    void Stop() override
    {
        ++stops;
        state = IMoviePlayer::Paused;
    }
    void SetCurrentPosition(double) override { }
    double CurrentPosition() const override { return 0.0; }
    int PlayState() const override { return state; }

    QWidget* widget;
    QString file;
    int plays = 0;
    int stops = 0;
    int state = IMoviePlayer::Stopped;
};

// The converter of the program, counted: one converter per conversion.
class CountingFactory final : public IVideoConverterFactory
{
public:
    // The count goes up before the real factory is asked, so a count that stays the same shows
    // that no new conversion was begun, while the samples are still real videos.
    std::unique_ptr<IVideoConverter> Create() override
    {
        ++count;
        return real.Create();
    }
    VideoConverterFactory real;
    int count = 0;
};

// Puts one real video in the album and fakes what surrounds the dialog: the free space, the
// "before" player and the "after" player. Conversions stay real but counted. A test sets a
// WhenModal handler, calls DoModal, and checks afterwards what the handler gathered while the
// dialog was open.
class CorrectMovieDialogTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        // The conversion parameter is read back from the profile in a test, so no value from an
        // earlier test may remain.
        ResetProfileForTests();
        // One tebibyte, so free space does not stand in the way of a conversion. The cast comes
        // first because shifting a 32-bit int by 40 is undefined.
        m_volumes.free = quint64(1) << 40;
        m_seams = std::make_unique<ScopedSeams>(SeamSet()
                                                    .set<IVideoConverterFactory>(&m_converters)
                                                    .set<VolumeProvider>(&m_volumes)
                                                    .set<IMoviePlayerFactory>(&m_players));
        // A fatal failure in SetUp keeps googletest from running the test body, so no dialog is
        // opened without its video.
        ASSERT_TRUE(testsupport::WriteTestVideo(m_albumDir + QStringLiteral("/walk.mpg")));
        ItemData item;
        item.Title = QStringLiteral("walk");
        item.Ext = QStringLiteral("mpg");
        item.ItemType = IT_VIDEO;
        item.FolderNo = m_root.FolderNo;
        // Must come before the thumbnail and the copy into m_item, as both need the number the
        // item has once it is added.
        ASSERT_TRUE(db().AddItem(item));
        ThumbData t;
        t.ItemNo = item.ItemNo;
        t.ThumbSizeX = t.ThumbSizeY = 8;
        t.ThumbData = QByteArray("thumbnail bytes");
        ASSERT_TRUE(db().AddThumbnail(t));
        m_item = item;
    }
    void TearDown() override
    {
        m_seams.reset();
        CurrentAlbumTest::TearDown();
    }

    // The dialog takes ownership of the fake and the fixture keeps a plain pointer to it, replaced
    // whenever the maker is called. It is good only while the dialog holds that sample.
    MovieSampleMaker SampleMaker()
    {
        return [this](QWidget* frame) {
            auto s = std::make_unique<FakeSample>(frame);
            m_sample = s.get();
            return s;
        };
    }

    static void Click(QWidget* dialog, int id)
    {
        auto* b = dialog->findChild<QPushButton*>(QString::number(id));
        ASSERT_TRUE(b) << id;
        // A mouse click on a disabled button does nothing and reports nothing, so without this
        // check a test would go on as if the operation had been chosen.
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QString Sample() const
    {
        return g_UserDataDir + QStringLiteral("tmp/") + QLatin1String(CDlgCorrectMovie::kSampleName);
    }
    // Subfolders are left out, and a folder that does not exist gives an empty list too.
    QStringList TmpFiles() const
    {
        return QDir(g_UserDataDir + QStringLiteral("tmp")).entryList(QDir::Files);
    }

    testsupport::MessageRecorder m_boxes;
    CountingFactory m_converters;
    testsupport::FakeVolumes m_volumes;
    FakePlayerFactory m_players;
    // Declared after the fakes it points to, so it is destroyed before them even when TearDown has
    // not reset it.
    std::unique_ptr<ScopedSeams> m_seams;
    FakeSample* m_sample = nullptr;
    ItemData m_item;
};

TEST_F(CorrectMovieDialogTest, EachOperationBuildsOnePreviewAndTheSameOneAgainNothing)
{
    CDlgCorrectMovie dlg(nullptr, SampleMaker());
    dlg.m_nItemNo = m_item.ItemNo;
    struct Seen {
        int count;
        int rotation, effect;
        bool ready;
    };
    // Filled inside the handler, one entry after the first preview and one after each operation or
    // replay, then compared with the table once the dialog has closed.
    std::vector<Seen> seen;
    bool correcting = false;
    int afterPlaysBeforeReplay = 0;
    bool beforeStoppedByTimer = false;
    QStringList tmpWhileOpen;
    testsupport::WhenModal("CDlgCorrectMovie", [&](QWidget* w) {
        auto* d = static_cast<CDlgCorrectMovie*>(w);
        correcting = MainFrame().Settings().m_bMovieCorrecting != 0;
        // The first preview, "自動動画修整", once the dialog shows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->SampleReady(); }, 30000));
        seen.push_back({m_converters.count, d->Rotation(), d->Effect(), d->SampleReady()});
        // The automatic correction is already in place from the opening, so the converter count
        // must stay at 1.
        Click(w, CDlgCorrectMovie::IDC_AUTO);
        seen.push_back({m_converters.count, d->Rotation(), d->Effect(), d->SampleReady()});
        // No wait follows this click or the next ones: the entries expect the new sample to be
        // ready as soon as the click returns.
        Click(w, CDlgCorrectMovie::IDC_ROTATE_LEFT);
        seen.push_back({m_converters.count, d->Rotation(), d->Effect(), d->SampleReady()});
        // An operation replaces the one before it: the rotation goes from 3 back to 0 as the
        // effect becomes 2.
        Click(w, CDlgCorrectMovie::IDC_NEGATIVE);
        seen.push_back({m_converters.count, d->Rotation(), d->Effect(), d->SampleReady()});
        Click(w, CDlgCorrectMovie::IDC_NEGATIVE);
        seen.push_back({m_converters.count, d->Rotation(), d->Effect(), d->SampleReady()});
        // Three conversions have run by now, and one file is expected, so each preview must take
        // the place of the last.
        tmpWhileOpen = TmpFiles();
        // The playback ends once the video has passed its three seconds.
        FakeBeforePlayer* before = m_players.last;
        EXPECT_TRUE(d->PlaybackTimerActive());
        // Just past the three seconds. The fake's position does not move by itself, so the
        // playback can end only because of this line; the wait below runs the event loop in which
        // the dialog's timer fires.
        before->position = 3.05;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->PlaybackTimerActive(); }, 60000));
        beforeStoppedByTimer = before->state == IMoviePlayer::Stopped;
        // "効果を確認する" replays the sample without converting again.
        afterPlaysBeforeReplay = m_sample->plays;
        Click(w, CDlgCorrectMovie::IDC_PREVIEW);
        seen.push_back({m_converters.count, d->Rotation(), d->Effect(), d->SampleReady()});
        Click(w, CDlgCorrectMovie::IDC_SKIP);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgCorrectMovie::RESULT_NEXT);
    EXPECT_TRUE(correcting);
    // The handler returns early when one of its ASSERTs fails, and the table must not be compared
    // with a short list.
    ASSERT_EQ(seen.size(), 6u);
    // Each row is converter count, rotation, effect. The count rises twice, from 1 to 2 at the
    // rotation and to 3 at the negative; the repeated negative and the replay leave it at 3.
    const int expected[][3] = {{1, 0, 1}, {1, 0, 1}, {2, 3, 0}, {3, 0, 2}, {3, 0, 2}, {3, 0, 2}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].count, expected[i][0]) << i;
        EXPECT_EQ(seen[i].rotation, expected[i][1]) << i;
        EXPECT_EQ(seen[i].effect, expected[i][2]) << i;
        EXPECT_TRUE(seen[i].ready) << i;
    }
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    // The last preview: a negative of the video's first seconds.
    EXPECT_EQ(tmpWhileOpen, QStringList{QLatin1String(CDlgCorrectMovie::kSampleName)});
    // The stored value is 512: the effect, 2, times 256, with a rotation of 0.
    EXPECT_EQ(RegistryValue(
                  HKEY_CURRENT_USER, QString::fromLatin1(kCnvParamKey), QString::fromLatin1(kCnvParamValue))
                  .toInt(),
        2 * 256);
    EXPECT_TRUE(beforeStoppedByTimer);
    EXPECT_EQ(m_sample->plays, afterPlaysBeforeReplay + 1);
    // The before player: opened on the video, stopped on its first picture.
    EXPECT_EQ(m_players.last->opened, m_albumDir + QStringLiteral("/walk.mpg"));
    EXPECT_TRUE(m_players.last->calls.contains(QStringLiteral("Open walk.mpg mpg 0")));
    EXPECT_FALSE(m_players.last->widget->isEnabled()) << "the dialog drives it, the user does not";
    // Left by "スキップ": no work file, the player let go, the frame's flag off.
    EXPECT_TRUE(TmpFiles().isEmpty()) << qPrintable(TmpFiles().join(u' '));
    // Reset is the last call, so nothing drives the player after it has been let go.
    EXPECT_EQ(m_players.last->calls.back(), QStringLiteral("Reset"));
    EXPECT_TRUE(m_sample->file.isEmpty());
    EXPECT_EQ(MainFrame().Settings().m_bMovieCorrecting, 0);
    EXPECT_EQ(ReadBytes(m_albumDir + QStringLiteral("/walk.mpg")).isEmpty(), false);
}

TEST_F(CorrectMovieDialogTest, CancelLeavesNoWorkFileAndAMissingVideoIsAnError)
{
    CDlgCorrectMovie dlg(nullptr, SampleMaker());
    dlg.m_nItemNo = m_item.ItemNo;
    testsupport::WhenModal("CDlgCorrectMovie", [&](QWidget* w) {
        auto* d = static_cast<CDlgCorrectMovie*>(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->SampleReady(); }, 30000));
        // Shows that there was a work file to remove, without which the empty folder after the
        // cancel would prove nothing.
        EXPECT_TRUE(QFileInfo::exists(Sample()));
        Click(w, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgCorrectMovie::RESULT_END);
    EXPECT_TRUE(TmpFiles().isEmpty());
    EXPECT_EQ(MainFrame().Settings().m_bMovieCorrecting, 0);

    // A video whose file is gone: the message, and the dialog never shows.
    ASSERT_TRUE(
        QFile::rename(m_albumDir + QStringLiteral("/walk.mpg"), m_albumDir + QStringLiteral("/gone")));
    CDlgCorrectMovie missing(nullptr, SampleMaker());
    missing.m_nItemNo = m_item.ItemNo;
    // No handler is set for this dialog, as DoModal has to return before showing anything.
    EXPECT_EQ(missing.DoModal(), CDlgCorrectMovie::RESULT_FAILED);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("効果確認中にエラーが発生しました。"));
    EXPECT_EQ(MainFrame().Settings().m_bMovieCorrecting, 0);
}

TEST_F(CorrectMovieDialogTest, OverwriteThroughTheDialogSavesTheChosenOperation)
{
    MainFrame().Settings().KankyoEditOriginal = 1;
    // Read before the dialog runs, because the save removes walk.mpg and these bytes are compared
    // with the kept first version.
    const QByteArray first = ReadBytes(m_albumDir + QStringLiteral("/walk.mpg"));
    CDlgCorrectMovie dlg(nullptr, SampleMaker());
    dlg.m_nItemNo = m_item.ItemNo;
    testsupport::WhenModal("CDlgCorrectMovie", [&](QWidget* w) {
        auto* d = static_cast<CDlgCorrectMovie*>(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->SampleReady(); }, 30000));
        // The opening preview was the automatic correction; the save must use this later choice
        // instead.
        Click(w, CDlgCorrectMovie::IDC_ROTATE_RIGHT);
        Click(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgCorrectMovie::RESULT_NEXT);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(dlg.m_auWorkItemsB, std::vector<quint32>{quint32(m_item.ItemNo)});
    EXPECT_EQ(dlg.m_changes.pictureChanged, QList<qint32>{m_item.ItemNo});
    const testsupport::DecodedVideo turned
        = testsupport::DecodeTestVideo(m_albumDir + QStringLiteral("/walk.avi"));
    ASSERT_TRUE(turned.ok);
    // Upright, 120 wide and 160 high, as a quarter turn leaves a picture of 160 by 120.
    EXPECT_EQ(turned.size, QSize(120, 160));
    EXPECT_NEAR(turned.seconds, 2.0, 0.2) << "the whole video, not the preview";
    QString kept;
    ASSERT_TRUE(FindOriginalFileIn(m_dbPath, m_item.ItemNo, &kept));
    EXPECT_EQ(ReadBytes(kept), first);
    EXPECT_FALSE(QFileInfo::exists(m_albumDir + QStringLiteral("/walk.mpg")));
    EXPECT_TRUE(TmpFiles().isEmpty());
}

TEST_F(CorrectMovieDialogTest, TheRealBeforePlayerShowsOnlyThePictureWhileTheDialogIsOpen)
{
    MoviePlayerFactory real;
    // Laid over the fixture's fake for this test alone. The dialog is declared after it and so is
    // destroyed first, while the real factory is still there.
    ScopedSeams players(SeamSet().set<IMoviePlayerFactory>(&real));
    CDlgCorrectMovie dlg(nullptr, SampleMaker());
    dlg.m_nItemNo = m_item.ItemNo;
    QImage shown;
    QRect movie;
    bool buttonsOutside = true;
    bool correctingMode = false;
    testsupport::WhenModal("CDlgCorrectMovie", [&](QWidget* w) {
        auto* d = static_cast<CDlgCorrectMovie*>(w);
        auto* wnd = dynamic_cast<CMoviePlayerWnd*>(d->BeforePlayer());
        ASSERT_TRUE(wnd);
        correctingMode = CMoviePlayerWnd::InCorrectionMode();
        // Before the first frame arrives the player has no picture to show, and the grab below
        // would say nothing about where it lies.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wnd->GetCurrentFrame().isNull(); }, 60000));
        // The geometry of a child widget is in its parent's coordinates, the same as the player's
        // own rect, so the two compare without mapping. One control that overlaps turns the flag
        // false for good.
        for (const int id : {CMoviePlayerWnd::IDC_PLAY, CMoviePlayerWnd::IDC_STOP, CMoviePlayerWnd::IDC_PAUSE,
                 CMoviePlayerWnd::IDC_VOLUME, CMoviePlayerWnd::IDC_EXTRACT, CMoviePlayerWnd::IDC_THUMBNAIL})
            buttonsOutside = buttonsOutside && !wnd->rect().intersects(wnd->GetButton(id)->geometry());
        buttonsOutside = buttonsOutside && !wnd->rect().intersects(wnd->GetSlider()->geometry());
        movie = wnd->GetMovieRect();
        // Taken while the dialog is open, since the correction mode ends with it.
        shown = wnd->grab().toImage();
        Click(w, CDlgCorrectMovie::IDC_SKIP);
    });
    EXPECT_EQ(dlg.DoModal(), CDlgCorrectMovie::RESULT_NEXT);
    EXPECT_TRUE(correctingMode);
    EXPECT_TRUE(buttonsOutside);
    ASSERT_FALSE(shown.isNull());
    // The picture fills the frame's height; beside it only black, no text.
    EXPECT_GE(movie.height(), shown.height() - 2);
    // The mask drops the alpha byte, so opaque black, 0xFF000000, counts as 0 and any other colour
    // outside the movie's rectangle is counted. The rectangle is in widget coordinates, which
    // match the image's pixels at a device pixel ratio of 1.
    int coloured = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!movie.contains(x, y) && (shown.pixel(x, y) & 0xFFFFFF) != 0)
                ++coloured;
    EXPECT_EQ(coloured, 0);
    // The dialog closed: the mode is left.
    EXPECT_FALSE(CMoviePlayerWnd::InCorrectionMode());
}

} // namespace
