// Through the real main view: the preview follows the item list for the item it
// shows. An operation's changes applied to the list show that item anew (its
// turned picture, its new file, the status bar's size) and its removal empties
// the pane, without the folder being read again and without the current item
// being chosen again.
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "browser/operations/renameitem.h"
#include "browser/operations/rotateitems.h"
#include "browser/preview/previewpane.h"
#include "shell/mainframe/framestatusbar.h"

#include <QSignalSpy>

namespace {

class PreviewFollowsTest : public FolderDisplayTest
{
protected:
    CPreviewPane& preview() { return *m_view->Preview(); }
    CBrowserContext& context() { return m_view->Context(); }
    // The size of the picture the preview holds.
    QSize ShownSize()
    {
        if (preview().IsSmooth())
            return preview().FullSize();
        return QSize(
            int(preview().DisplayImage().PictureWidth()), int(preview().DisplayImage().PictureHeight()));
    }
    ItemData Entry(qint32 itemNo) { return g_ItemArray.GetAt(IndexOf(itemNo))->Item; }
};

} // namespace

TEST_F(PreviewFollowsTest, TheShownItemFollowsItsEntryWithoutAReload)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg"), 200, 100));
    const ItemData b = Import(Picture(QStringLiteral("b.jpg"), 200, 100));
    Show(m_root);
    context().SetCurrentItem(IndexOf(a.ItemNo));
    Settle();
    ASSERT_EQ(preview().CurrentItemNo(), a.ItemNo);
    ASSERT_EQ(ShownSize(), QSize(200, 100));
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy chosen(&context(), &CBrowserContext::currentItemChanged);

    // The shown picture turned: the preview reads it again, and the status bar
    // gives its new size.
    ApplyItemChanges(g_ItemArray, itemops::RotateItems(CurrentAlbumAccess(false), {a.ItemNo}, 90, {}));
    Settle();
    EXPECT_EQ(ShownSize(), QSize(100, 200));
    EXPECT_EQ(m_frame->StatusPanes().PaneText(2100), QStringLiteral("100 x 200"));

    // Another item's turn leaves the preview as it is.
    ApplyItemChanges(g_ItemArray, itemops::RotateItems(CurrentAlbumAccess(false), {b.ItemNo}, 180, {}));
    Settle();
    EXPECT_EQ(preview().CurrentItemNo(), a.ItemNo);
    EXPECT_TRUE(preview().ShownPath().endsWith(QStringLiteral("/a.jpg")));

    // The shown item renamed: the preview shows its file under the new name.
    int code = -1;
    ApplyItemChanges(g_ItemArray,
        itemops::RenameItem(CurrentAlbumAccess(false), Entry(a.ItemNo), QStringLiteral("夏"),
            QStringLiteral("a"), false, &code));
    Settle();
    ASSERT_EQ(code, RN_OK);
    EXPECT_TRUE(preview().ShownPath().endsWith(QStringLiteral("/夏.jpg")))
        << qPrintable(preview().ShownPath());
    EXPECT_EQ(ShownSize(), QSize(100, 200));
    EXPECT_EQ(m_frame->StatusPanes().StatusItem(), IndexOf(a.ItemNo));

    EXPECT_EQ(chosen.count(), 0) << "the preview followed the list, not a new choice of the current item";
    EXPECT_EQ(reloads.count(), 0);

    // The shown item goes: the pane empties.
    ItemChanges gone;
    gone.removed = {a.ItemNo};
    ApplyItemChanges(g_ItemArray, gone);
    Settle();
    EXPECT_EQ(preview().CurrentItemNo(), 0);
    EXPECT_FALSE(preview().HasImage());
    EXPECT_TRUE(preview().ShownPath().isEmpty());
    EXPECT_EQ(reloads.count(), 0);
}
