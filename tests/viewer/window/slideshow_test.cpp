// The slideshow: the state each command leaves, its timers, the end of the list
// with and without repetition, the wrap of "next", and a playing video that
// holds the show.
#include "output/movieplayer/movieplayerwnd.h"
#include "viewer/strip/viewerthumbwnd.h"
#include "viewer/viewerfixture.h"

#include <QTest>

using namespace viewertest;

namespace {

class SlideshowTest : public ViewerAlbumTest
{
protected:
    void SetUp() override
    {
        ViewerAlbumTest::SetUp();
        if (HasFatalFailure())
            return;
        MainFrameSettings& s = MainFrame().Settings();
        s.LastSort = 1;
        s.SlideShowInterval = 3;
        s.SlideShowRepeat = 0;
        s.SlideShowMoviePlay = 0;
        s.SlideShowSkipMovie = 1;
        s.SlideShowWaitMoviePlay = 0;
        for (const char* name : {"a.png", "b.png", "c.png"})
            m_items << importPng(QString::fromLatin1(name), 64, 48, qRgb(200, 10, 10));
    }
    CViewerWnd& start(qint32 current)
    {
        CViewerWnd& v = viewer(0);
        EXPECT_TRUE(open(v, record(current)));
        v.LoadStripItems(false, m_root.FolderNo, current);
        return v;
    }
    // The queued opening of the strip's announcement.
    void settle() { QTest::qWait(30); }
    QList<ItemData> m_items;
};

// Each command from each state: the state it leaves and the timers it runs.
TEST_F(SlideshowTest, StateTable)
{
    struct Case {
        int from;
        void (CViewerWnd::*command)();
        int to;
        int interval; // of the step timer, 0 stopped
        bool movieTimer;
    };
    MainFrame().Settings().SlideShowMoviePlay = 1;
    const Case cases[] = {
        {0, &CViewerWnd::PlaySlideshow, 1, 3000, true},
        {1, &CViewerWnd::PlaySlideshow, 1, 3000, true},
        {0, &CViewerWnd::PlaySlideshowReverse, 2, 3000, true},
        {1, &CViewerWnd::FastForwardSlideshow, 3, 500, false},
        {1, &CViewerWnd::RewindSlideshow, 4, 500, false},
        {1, &CViewerWnd::PauseSlideshow, 5, 3000, true},
        {1, &CViewerWnd::StopSlideshow, 0, 0, false},
        {0, &CViewerWnd::StopSlideshow, 0, 0, false},
        {1, &CViewerWnd::SlideshowNext, 5, 3000, true},
        {1, &CViewerWnd::SlideshowPrevious, 5, 3000, true},
    };
    for (const Case& c : cases) {
        CViewerWnd& v = start(m_items[1].ItemNo);
        v.StopSlideshow();
        if (c.from == 1)
            v.PlaySlideshow();
        ASSERT_EQ(v.GetSlideshowState(), c.from);
        (v.*c.command)();
        EXPECT_EQ(v.GetSlideshowState(), c.to) << c.from << " -> " << c.to;
        EXPECT_EQ(v.StepTimer().isActive() ? v.StepTimer().interval() : 0, c.interval)
            << c.from << " -> " << c.to;
        EXPECT_EQ(v.MovieTimer().isActive(), c.movieTimer) << c.from << " -> " << c.to;
        settle();
    }
    // Reverse does nothing while it already plays backwards, nor fast forward in
    // its own state; the step timer keeps running.
    CViewerWnd& v = start(m_items[1].ItemNo);
    v.PlaySlideshowReverse();
    v.StepTimer().stop();
    v.PlaySlideshowReverse();
    EXPECT_FALSE(v.StepTimer().isActive());
    v.PlaySlideshow();
    EXPECT_TRUE(v.StepTimer().isActive());
}

// Playing forward from the last entry without repetition pauses at the first
// step; with it the show goes round. "Next" always wraps.
TEST_F(SlideshowTest, EndsAndWraps)
{
    CViewerWnd& v = start(m_items[2].ItemNo);
    v.PlaySlideshow();
    v.SlideshowMessage(false);
    settle();
    EXPECT_EQ(v.GetSlideshowState(), 5);
    EXPECT_EQ(v.CurrentItem().ItemNo, m_items[2].ItemNo);

    MainFrame().Settings().SlideShowRepeat = 1;
    v.PlaySlideshow();
    v.SlideshowMessage(false);
    settle();
    EXPECT_EQ(v.GetSlideshowState(), 1);
    EXPECT_EQ(v.CurrentItem().ItemNo, m_items[0].ItemNo);
    v.SlideshowMessage(false);
    settle();
    EXPECT_EQ(v.CurrentItem().ItemNo, m_items[1].ItemNo);

    MainFrame().Settings().SlideShowRepeat = 0;
    v.SlideshowPrevious();
    settle();
    EXPECT_EQ(v.CurrentItem().ItemNo, m_items[0].ItemNo);
    v.SlideshowPrevious();
    settle();
    EXPECT_EQ(v.CurrentItem().ItemNo, m_items[2].ItemNo);
    v.SlideshowNext();
    settle();
    EXPECT_EQ(v.CurrentItem().ItemNo, m_items[0].ItemNo);
    EXPECT_EQ(v.GetSlideshowState(), 5);
}

// Fast forward steps every 500 ms by itself.
TEST_F(SlideshowTest, FastForwardStepsEveryHalfSecond)
{
    CViewerWnd& v = start(m_items[0].ItemNo);
    v.FastForwardSlideshow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.CurrentItem().ItemNo == m_items[1].ItemNo; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.CurrentItem().ItemNo == m_items[2].ItemNo; }, 60000));
    EXPECT_EQ(v.StepTimer().interval(), 500);
    EXPECT_FALSE(v.MovieTimer().isActive());
}

// A playing video holds the show while "wait for videos" is on, and moves it on
// as soon as it has ended.
TEST_F(SlideshowTest, VideoHoldsTheShow)
{
    MainFrameSettings& s = MainFrame().Settings();
    s.SlideShowSkipMovie = 0;
    s.SlideShowMoviePlay = 1;
    s.SlideShowWaitMoviePlay = 1;
    s.SlideShowInterval = 1;
    const ItemData video
        = import(QStringLiteral("b2.mp4"), [](const QString& p) { return MakeVideo(p, "blue", 2.5); });
    CViewerWnd& v = start(video.ItemNo);
    ASSERT_TRUE(v.IsMovie());
    v.PlaySlideshow();
    EXPECT_EQ(v.Player()->GetPlayState(), IMoviePlayer::Playing);
    QTest::qWait(1400); // past one interval
    EXPECT_EQ(v.CurrentItem().ItemNo, video.ItemNo);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.CurrentItem().ItemNo != video.ItemNo; }, 60000));
    EXPECT_EQ(v.CurrentItem().ItemNo, m_items[2].ItemNo);
}

} // namespace
