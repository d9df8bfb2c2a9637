// The tree's work on folders lets the browser's player go and shows the video
// again afterwards, reaching the shown items and the preview through the item
// browser it is handed: the video is the browser's current item, and showing it
// again makes it current with a reload. Without a browser nothing is let go.
#include "albumtree/model/treemovieplayer.h"
#include "platform/seams/seams.h"
#include "store/desktop/desktopmanager.h"
#include "support/storefakes.h"

#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A main view that is an item browser over the shown list, counting the times
// it was asked to let its movie go.
class RecordingBrowserView final : public IMainView, public IItemBrowser
{
public:
    RecordingBrowserView()
        : m_context(g_ItemArray)
    {
    }
    int released = 0;

    CBrowserContext& Context() const override { return m_context; }
    int SelectedCountOfKind(unsigned) const override { return 0; }
    void ReleasePreviewMovie() override { ++released; }
    void ReleasePreviewFile() override { }
    std::unique_ptr<QMenu> ItemMenu(int) override { return nullptr; }
    int OpenedItemIndex() const override { return -1; }
    void SetOpenedItem(int) override { }
    IDesktopTree* Tree() override { return nullptr; }
    TreeNode SelectedNode() const override { return 0; }
    void RedisplayItems(const FolderData&) override { }
    void RelayoutPanes() override { }
    void SetWordWarningShown(bool) override { }
    void entryChanged(qint32) override { }
    void entriesRemoved(const QList<qint32>&) override { }

private:
    mutable CBrowserContext m_context;
};

class BrowserFrame final : public testsupport::FakeMainFrame
{
public:
    RecordingBrowserView browser;
    IMainView* GetMainView() override { return &browser; }
};

class TreeMoviePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ItemArray.RemoveAll();
        // A picture, a video, a picture.
        for (const int type : {IT_PICTURE, IT_VIDEO, IT_PICTURE}) {
            auto entry = std::make_unique<ItemEntry>();
            entry->Item.ItemNo = qint32(g_ItemArray.GetSize()) + 10;
            entry->Item.ItemType = type;
            ASSERT_TRUE(g_ItemArray.InsertAt(g_ItemArray.GetSize(), std::move(entry)));
        }
    }
    void TearDown() override { g_ItemArray.RemoveAll(); }
    CBrowserContext& context() { return m_frame.browser.Context(); }

    BrowserFrame m_frame;
    ScopedSeams m_seams{SeamSet().set<IMainFrame>(&m_frame)};
};

TEST_F(TreeMoviePlayerTest, TheCurrentVideoIsLetGoAndShownAgainWithAReload)
{
    struct Case {
        int current;
        int video; // what the close answers
    };
    for (const Case c : {Case{1, 1}, Case{0, -1}, Case{-1, -1}}) {
        context().SetCurrentItem(c.current);
        const int before = m_frame.browser.released;
        EXPECT_EQ(CloseTreeMoviePlayer(&m_frame.browser), c.video) << "current " << c.current;
        EXPECT_EQ(m_frame.browser.released, before + 1) << "the player lets go whatever it showed";
    }

    QSignalSpy shown(&context(), &CBrowserContext::currentItemChanged);
    ReshowTreeVideo(&m_frame.browser, 1);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toInt(), 1);
    EXPECT_EQ(shown.at(0).at(1).value<qint32>(), 11);
    EXPECT_TRUE(shown.at(0).at(2).toBool()) << "shown again from its file";
    EXPECT_EQ(context().CurrentIndex(), 1);
    // Nothing for no video or an index the list no longer has.
    ReshowTreeVideo(&m_frame.browser, -1);
    ReshowTreeVideo(&m_frame.browser, 3);
    EXPECT_EQ(shown.count(), 1);
    const int released = m_frame.browser.released;
    EXPECT_EQ(CloseTreeMoviePlayer(nullptr), -1);
    ReshowTreeVideo(nullptr, 1);
    EXPECT_EQ(m_frame.browser.released, released);
    EXPECT_EQ(shown.count(), 1);
}

} // namespace
