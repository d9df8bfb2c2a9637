// Work that waits for the user's first look at a folder: every call waits for
// the first paint that draws each visible cell with its picture, and runs once,
// in the order of the calls.
#include "browser/datapane/folderfixture.h"

#include <vector>

namespace {

class AfterPicturesTest : public FolderDisplayTest
{
protected:
    // The paints of the view, and those among them that drew every visible
    // cell with its picture.
    void CountPaints()
    {
        QObject::connect(&thumbs(), &CDataThumbWnd::painted, &thumbs(), [this] {
            ++m_paints;
            if (thumbs().CellCount() > 0 && !thumbs().HasPendingFetch())
                ++m_complete;
        });
    }
    // A call that notes its number and how many paints were complete by then.
    std::function<void()> Note(int number)
    {
        return [this, number] { m_runs.push_back({number, m_complete}); };
    }
    struct Run {
        int number;
        int completePaints;
        bool operator==(const Run&) const = default;
    };
    int m_paints = 0, m_complete = 0;
    std::vector<Run> m_runs;
};

TEST_F(AfterPicturesTest, EachCallRunsOnceInOrderAfterThePaintWithEveryVisiblePicture)
{
    AddPictureRows(40);
    CountPaints();
    m_view->RedisplayItems(m_root);
    ASSERT_EQ(thumbs().CellCount(), 40);
    // Read now, the cells have no pictures yet: the first paint fetches them.
    thumbs().viewport()->repaint();
    ASSERT_TRUE(thumbs().HasPendingFetch());
    ASSERT_EQ(m_complete, 0);

    thumbs().CallAfterPictures(Note(1));
    thumbs().CallAfterPictures([this] {
        m_runs.push_back({2, m_complete});
        // Asked while the others run: it waits for the next such paint.
        thumbs().CallAfterPictures(Note(4));
    });
    thumbs().CallAfterPictures(Note(3));
    for (int turn = 0; turn < 200 && m_runs.size() < 3; ++turn)
        QTest::qWait(5);
    ASSERT_GE(m_runs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_runs[size_t(i)].number, i + 1);
        EXPECT_EQ(m_runs[size_t(i)].completePaints, 1)
            << "call " << i + 1 << ": after the first paint with the pictures";
    }

    for (int turn = 0; turn < 200 && m_runs.size() < 4; ++turn)
        QTest::qWait(5);
    ASSERT_EQ(m_runs.size(), 4u);
    EXPECT_EQ(m_runs[3], (Run{4, 2})) << "the next paint with the pictures";

    // Further paints run nothing again.
    const int paints = m_paints;
    for (int i = 0; i < 3; ++i) {
        thumbs().viewport()->repaint();
        Settle();
    }
    EXPECT_GT(m_paints, paints);
    EXPECT_EQ(m_runs.size(), 4u);
}

// A view not shown paints nothing: what waits for its pictures runs from the
// event loop, in order, without a paint.
TEST_F(AfterPicturesTest, AHiddenViewRunsTheCallsWithoutAPaint)
{
    AddPictureRows(5);
    m_view->RedisplayItems(m_root);
    Settle();
    m_frame->hide();
    CountPaints();
    thumbs().CallAfterPictures(Note(1));
    thumbs().CallAfterPictures(Note(2));
    EXPECT_TRUE(m_runs.empty()) << "not inside the call";
    Settle();
    EXPECT_EQ(m_runs, (std::vector<Run>{{1, 0}, {2, 0}}));
    EXPECT_EQ(m_paints, 0);
}

} // namespace
