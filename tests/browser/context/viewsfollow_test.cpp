// Through the real main view: a click writes the context, and the preview and
// the status bar follow it; the thumbnail and list views follow the item list
// when entries change, go or come.
#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "browser/context/showchanges.h"
#include "browser/datapane/folderfixture.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistmodel.h"
#include "browser/preview/previewpane.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/framestatusbar.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

class ViewsFollowTest : public FolderDisplayTest
{
protected:
    CBrowserContext& context() { return m_view->Context(); }
    CPreviewPane& preview() { return *m_view->Preview(); }
    QPoint CentreOf(int index)
    {
        return thumbs().Cell(index)->ContentRect().center() - thumbs().Layout().ScrollOffset();
    }
    QStringList ListTitles()
    {
        QStringList t;
        CDataListModel& model = pane().ListCtrl()->Model();
        for (int r = 0; r < model.rowCount(); ++r)
            t << model.Text(r, 0) + u'@' + QString::number(model.ItemIndexOfRow(r));
        return t;
    }
};

} // namespace

TEST_F(ViewsFollowTest, AClickReachesThePreviewAndTheStatusBarThroughTheContext)
{
    const std::vector<ItemData> items = AddPictureRows(4);
    Show(m_root);
    QAbstractItemModelTester tester(&g_ItemArray, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy current(&context(), &CBrowserContext::currentItemChanged);
    const int target = IndexOf(items[2].ItemNo);

    QTest::mouseClick(thumbs().viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(target));
    Settle();
    ASSERT_GE(current.count(), 1);
    EXPECT_EQ(context().CurrentItemNo(), items[2].ItemNo);
    EXPECT_EQ(context().SelectedItemNos(), QList<qint32>{items[2].ItemNo});
    EXPECT_EQ(preview().CurrentItemNo(), items[2].ItemNo);
    EXPECT_TRUE(preview().ShownPath().endsWith(QStringLiteral("/p02.jpg")));
    EXPECT_EQ(m_frame->StatusPanes().StatusItem(), target);

    // The preview hidden: the status bar follows the context alone.
    m_frame->OnCommand(cmd::ViewPreviewPane);
    Settle();
    ASSERT_FALSE(m_view->IsPreviewPaneShown());
    const int other = IndexOf(items[0].ItemNo);
    thumbs().Input().SelectNone();
    QTest::mouseClick(thumbs().viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(other));
    Settle();
    EXPECT_EQ(context().CurrentItemNo(), items[0].ItemNo);
    EXPECT_EQ(m_frame->StatusPanes().StatusItem(), other);
}

TEST_F(ViewsFollowTest, TheViewsFollowChangesRemovalsAndInsertions)
{
    const std::vector<ItemData> items = AddPictureRows(5);
    Show(m_root);
    const int shown = IndexOf(items[3].ItemNo);
    context().SetCurrentItem(shown);
    Settle();
    ASSERT_EQ(preview().CurrentItemNo(), items[3].ItemNo);

    // An entry before the current one goes: the cell goes with it, and the
    // preview keeps its item at its new index.
    const int before = IndexOf(items[0].ItemNo) < shown ? IndexOf(items[0].ItemNo) : IndexOf(items[4].ItemNo);
    const qint32 goneNo = g_ItemArray.GetAt(before)->Item.ItemNo;
    g_ItemArray.RemoveAt(before);
    EXPECT_EQ(thumbs().CellCount(), 4);
    for (int i = 0; i < thumbs().CellCount(); ++i) {
        EXPECT_EQ(thumbs().Cell(i)->GetIndex(), i);
        EXPECT_EQ(thumbs().Cell(i)->ItemNo(), g_ItemArray.GetAt(i)->Item.ItemNo);
    }
    EXPECT_NE(thumbs().Cell(0)->ItemNo(), goneNo);
    EXPECT_EQ(preview().GetCurrentItemIndex(), IndexOf(items[3].ItemNo));
    EXPECT_EQ(context().CurrentIndex(), IndexOf(items[3].ItemNo));

    // The current entry goes: the preview lets it go.
    g_ItemArray.RemoveAt(IndexOf(items[3].ItemNo));
    Settle();
    EXPECT_EQ(preview().CurrentItemNo(), 0);
    EXPECT_EQ(thumbs().CellCount(), 3);

    // An entry comes: a cell for it, which reads its picture at the first paint.
    auto entry = std::make_unique<ItemEntry>();
    entry->Item = items[3];
    g_ItemArray.InsertAt(1, std::move(entry));
    ASSERT_EQ(thumbs().CellCount(), 4);
    EXPECT_EQ(thumbs().Cell(1)->ItemNo(), items[3].ItemNo);

    // The list view follows the same way while it is the active view.
    m_frame->OnCommand(cmd::ModeList);
    Settle();
    ASSERT_EQ(pane().DisplayMode(), DM_LIST);
    ASSERT_EQ(pane().ListCtrl()->Model().rowCount(), 5);
    const int renamed = IndexOf(items[1].ItemNo);
    g_ItemArray.GetAt(renamed)->Item.Title = QStringLiteral("改名");
    g_ItemArray.EntryChanged(renamed);
    EXPECT_TRUE(ListTitles().contains(QStringLiteral("改名@%1").arg(renamed)))
        << qPrintable(ListTitles().join(u' '));
    g_ItemArray.RemoveAt(0);
    EXPECT_EQ(pane().ListCtrl()->Model().rowCount(), 4);
    EXPECT_TRUE(ListTitles().contains(QStringLiteral("改名@%1").arg(renamed - 1)));

    // A row chosen in the list is the current item the preview shows.
    pane().ListCtrl()->SelectOnly(IndexOf(items[2].ItemNo));
    Settle();
    EXPECT_EQ(context().CurrentItemNo(), items[2].ItemNo);
    EXPECT_EQ(preview().CurrentItemNo(), items[2].ItemNo);
    EXPECT_EQ(context().SelectedItemNos(), QList<qint32>{items[2].ItemNo});
}

TEST_F(ViewsFollowTest, ARunsChangesNotedByNumberReachTheViewsThroughTheContext)
{
    const std::vector<ItemData> items = AddPictureRows(6);
    Show(m_root);
    // The features above the browser are handed this view as their browser,
    // and reach its context through it.
    IItemBrowser& browser = *m_view;
    ASSERT_EQ(&browser.Context(), &context());
    // Two rows of the shown folder that the list does not show: a run's new items.
    g_ItemArray.RemoveAt(IndexOf(items[4].ItemNo));
    g_ItemArray.RemoveAt(IndexOf(items[5].ItemNo));
    Settle();
    ASSERT_EQ(thumbs().CellCount(), 4);

    // The run wrote items[0] (its row changed as stored), removed items[1],
    // added items[4] and items[5], and removed items[5] again.
    ItemData written = items[0];
    written.Title = QStringLiteral("書き換え");
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_TITLE, written));
    ItemChanges run;
    run.pictureChanged = {items[0].ItemNo};
    run.inserted = {items[4], items[5]};
    run.removed = {items[1].ItemNo, items[5].ItemNo};
    QSignalSpy resets(&g_ItemArray, &QAbstractItemModel::modelReset);
    ShowRunChanges(browser.Context(), run);
    Settle();

    EXPECT_EQ(resets.count(), 0); // nothing read the folder again
    EXPECT_EQ(IndexOf(items[1].ItemNo), -1);
    EXPECT_EQ(IndexOf(items[5].ItemNo), -1);
    ASSERT_GE(IndexOf(items[4].ItemNo), 0);
    EXPECT_EQ(g_ItemArray.GetAt(IndexOf(items[0].ItemNo))->Item.Title, QStringLiteral("書き換え"));
    EXPECT_EQ(thumbs().CellCount(), 4);
    EXPECT_EQ(m_frame->StatusPanes().PaneText(2103), QStringLiteral("4 個のデータ"));
}
