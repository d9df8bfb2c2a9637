// Through the real main view: deleting, commenting and turning an item change
// the shown list entry by entry, and the thumbnail view, the list view, the
// preview and the status bar follow it without the folder being read again.
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/dialogs/dlgfavoriteregist.h"
#include "browser/dialogs/dlgrenameall.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistmodel.h"
#include "browser/preview/previewpane.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/framestatusbar.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <map>

namespace {

// Runs delete, comment, rotate, favourite, batch title and duplicate commands on a folder of three
// imported pictures and checks the shared g_ItemArray, the views and the files afterwards. SetUp
// imports and shows the pictures, a test picks its item with Choose, and the signal spies are
// attached only then, so that the first loading is not counted. A modelReset count of 0 shows that
// the list was edited and not rebuilt. Settle has to run between a command and the checks on it.
class NoReloadTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            m_items.push_back(Import(Picture(QString::fromUtf8(name), 200, 100)));
        // Shown after the imports, so the folder is read with the three rows already in it; every
        // test counts from 3.
        Show(m_root);
        ASSERT_EQ(g_ItemArray.GetSize(), 3);
    }
    CPreviewPane& preview() { return *m_view->Preview(); }
    CBrowserContext& context() { return m_view->Context(); }
    // Takes an item number, because an index changes once entries are removed or added. It has to
    // return void, since ASSERT_EQ leaves the function with a plain return.
    void Choose(qint32 itemNo)
    {
        const int index = IndexOf(itemNo);
        thumbs().Input().SelectOnly(index);
        // As after a click: the selection's own timer shows the item.
        QTRY_VERIFY(!thumbs().Input().IsFocusTimerActive());
        Settle();
        ASSERT_EQ(context().CurrentItemNo(), itemNo);
    }
    // The rows as imported, in the order a, b, c. Commands do not update them, so tests take the
    // ItemNo from here and look up the present position with IndexOf.
    std::vector<ItemData> m_items;
    // Answers in place of the comment dialog: EditComment stores whatever newComment holds when
    // the command runs.
    testsupport::Installed<ICommentDialog, testsupport::FakeCommentDialog> m_comment;
};

} // namespace

TEST_F(NoReloadTest, DeletingRemovesTheEntryFromEveryViewWithoutAReload)
{
    Choose(m_items[1].ItemNo);
    ASSERT_EQ(preview().CurrentItemNo(), m_items[1].ItemNo);
    // Cell pointers kept to show that surviving cells are reused. One of them belongs to the
    // deleted item, so they are only compared by address and never followed.
    const QList<CThumbCell*> before{thumbs().Cell(0), thumbs().Cell(1), thumbs().Cell(2)};
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);

    // The 0 does not name the target: the chosen item b has to go, so Delete works on the
    // selection.
    QueueItemCommand(pane(), itemcmd::Delete, 0);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    ASSERT_EQ(g_ItemArray.GetSize(), 2);
    // IndexOf gives -1 for an item that has no entry.
    EXPECT_EQ(IndexOf(m_items[1].ItemNo), -1);
    ASSERT_EQ(thumbs().CellCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(thumbs().Cell(i)->ItemNo(), g_ItemArray.GetAt(i)->Item.ItemNo);
        EXPECT_TRUE(before.contains(thumbs().Cell(i))) << "the other cells stay as they were";
    }
    // The preview's item went: the first takes its place, and the status bar
    // and the context say so.
    EXPECT_EQ(preview().CurrentItemNo(), g_ItemArray.GetAt(0)->Item.ItemNo);
    EXPECT_EQ(context().CurrentIndex(), 0);
    EXPECT_EQ(m_frame->StatusPanes().StatusItem(), 0);

    // The list view the same way.
    m_frame->OnCommand(cmd::ModeList);
    Settle();
    ASSERT_EQ(pane().ListCtrl()->Model().rowCount(), 2);
    // Cleared after the switch to the list view, so that only the next delete is measured.
    reloads.clear();
    pane().ListCtrl()->SelectOnly(IndexOf(m_items[2].ItemNo));
    Settle();
    QueueItemCommand(pane(), itemcmd::Delete, 0);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    ASSERT_EQ(pane().ListCtrl()->Model().rowCount(), 1);
    EXPECT_EQ(pane().ListCtrl()->Model().Text(0, 0), QStringLiteral("a"));
    // Once c is gone too, the one row left must map to index 0, where a now stands.
    EXPECT_EQ(pane().ListCtrl()->Model().ItemIndexOfRow(0), 0);
    EXPECT_EQ(preview().CurrentItemNo(), m_items[0].ItemNo);
}

TEST_F(NoReloadTest, ACommentAndATurnChangeTheirEntryInPlace)
{
    pane().Modes().SetShowFlag(SF_COMMENT, true);
    Choose(m_items[2].ItemNo);
    // Stays valid for the whole test, since neither a comment nor a turn moves the entry.
    const int index = IndexOf(m_items[2].ItemNo);
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&g_ItemArray, &QAbstractItemModel::dataChanged);

    m_comment.newComment = QStringLiteral("夕焼け");
    QueueItemCommand(pane(), itemcmd::EditComment, index);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    // More than one change signal is accepted, but the last must name the row of the commented
    // entry.
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.last().at(0).value<QModelIndex>().row(), index);
    EXPECT_EQ(g_ItemArray.GetAt(index)->Item.Comment, QStringLiteral("夕焼け"));
    EXPECT_FALSE(thumbs().Cell(index)->CommentRect().isEmpty()) << "the cell shows the comment";

    // A turn: the file and the thumbnail turn, the preview shows the turned file.
    const QString path = m_albumDir + QStringLiteral("/c.jpg");
    itemcmd::RotateItems(pane(), 90, -1);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    CLead info;
    // Reads the size from the file on disk, apart from any view: 200 x 100 turned by 90 must give
    // 100 x 200.
    ASSERT_EQ(info.Info().ReadFileInfo(path, 0, 0), 0);
    EXPECT_EQ(int(info.Info().InfoWidth()), 100);
    EXPECT_EQ(int(info.Info().InfoHeight()), 200);
    EXPECT_EQ(preview().CurrentItemNo(), m_items[2].ItemNo);
    // The size comes from FullSize or from the display image, depending on whether the preview is
    // smooth, so the check holds in both states.
    const QSize shown = preview().IsSmooth()
        ? preview().FullSize()
        : QSize(int(preview().DisplayImage().PictureWidth()), int(preview().DisplayImage().PictureHeight()));
    EXPECT_GT(shown.height(), shown.width()) << "the preview read the turned file";
    EXPECT_EQ(thumbs().Cell(index)->ItemNo(), m_items[2].ItemNo);
    EXPECT_TRUE(thumbs().Cell(index)->IsSelected()) << "the selection stays";
}

TEST_F(NoReloadTest, FavouriteMarksAndNumberedTitlesChangeTheirEntriesInPlace)
{
    pane().Modes().SetShowFlag(SF_TAGICON, true);
    Choose(m_items[1].ItemNo);
    thumbs().Input().SelectAll();
    Settle();
    const QList<CThumbCell*> before{thumbs().Cell(0), thumbs().Cell(1), thumbs().Cell(2)};
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&g_ItemArray, &QAbstractItemModel::dataChanged);

    // Registered before the command, because the handler must be waiting when the dialog opens.
    testsupport::WhenModal("CDlgFavoriteRegist", [](QWidget* w) {
        auto* dlg = static_cast<CDlgFavoriteRegist*>(w);
        dlg->CheckBox(0)->setCheckState(Qt::Checked);
        dlg->GetDlgItem<QPushButton>(IDOK)->click();
    });
    itemcmd::RegisterFavorites(pane(), -1);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(changes.count(), 3) << "one change per marked entry";
    for (int i = 0; i < 3; ++i) {
        // Masked, so that other bits in ExtFlag do not matter; ticking the first box must set this
        // one.
        EXPECT_EQ(g_ItemArray.GetAt(i)->Item.ExtFlag & 0x10u, 0x10u) << i;
        EXPECT_EQ(thumbs().Cell(i), before[i]) << "the cells stay";
        EXPECT_TRUE(thumbs().Cell(i)->IsSelected()) << "the selection stays";
    }

    // Numbered titles in the list view: the rows show the new titles, the
    // selection and the preview's item stay.
    m_frame->OnCommand(cmd::ModeList);
    Settle();
    pane().ListCtrl()->SelectAll();
    Settle();
    reloads.clear();
    MainFrameSettings& s = m_frame->Settings();
    // The handler only presses OK, so the dialog works from these settings: the text 旅 and start
    // number 1 give 旅1 to 旅3 for three items.
    s.RenameAllStr = QStringLiteral("旅");
    s.RenameAllPlace = 0;
    s.RenameAllStartNum = 1;
    testsupport::WhenModal("CDlgRenameAll",
        [](QWidget* w) { static_cast<CDlgRenameAll*>(w)->GetDlgItem<QPushButton>(IDOK)->click(); });
    itemcmd::ChangeTitlesBatch(pane(), -1);
    // Ends after 20 rounds, so a dialog that stays open leads to failed checks and not to an
    // endless wait.
    for (int i = 0; i < 20 && QApplication::activeModalWidget(); ++i)
        Settle();
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    ASSERT_EQ(pane().ListCtrl()->Model().rowCount(), 3);
    QStringList shown;
    for (int row = 0; row < 3; ++row)
        shown.append(pane().ListCtrl()->Model().Text(row, 0));
    // Sorted, because which item gets which number is not part of the check.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("旅1"), QStringLiteral("旅2"), QStringLiteral("旅3")}));
    EXPECT_EQ(pane().SelectedIndices().size(), 3u);
    EXPECT_EQ(preview().CurrentItemNo(), m_items[1].ItemNo);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            QFile::exists(m_albumDir + u'/' + g_ItemArray.GetAt(i)->Item.Title + QStringLiteral(".jpg")));
}

TEST_F(NoReloadTest, ADuplicateIsAppendedToEveryViewWithoutAReload)
{
    Choose(m_items[0].ItemNo);
    // Keyed by item number, since the copy may shift the indices of the other entries.
    std::map<qint32, CThumbCell*> before;
    for (const ItemData& item : m_items)
        before[item.ItemNo] = thumbs().Cell(IndexOf(item.ItemNo));
    QSignalSpy reloads(&g_ItemArray, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&g_ItemArray, &QAbstractItemModel::rowsInserted);

    QueueItemCommand(pane(), itemcmd::Duplicate, 0);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(inserts.count(), 1);
    ASSERT_EQ(g_ItemArray.GetSize(), 4);
    // Stays 0 if no entry has the copy's title, which the assertion after the loop catches.
    qint32 copyNo = 0;
    for (int i = 0; i < 4; ++i)
        if (g_ItemArray.GetAt(i)->Item.Title == QStringLiteral("aのコピー"))
            copyNo = g_ItemArray.GetAt(i)->Item.ItemNo;
    ASSERT_NE(copyNo, 0);
    EXPECT_TRUE(QFile::exists(m_albumDir + QStringLiteral("/aのコピー.jpg")));
    ASSERT_EQ(thumbs().CellCount(), 4);
    for (const auto& [no, cell] : before)
        EXPECT_EQ(thumbs().Cell(IndexOf(no)), cell) << "the other cells stay as they were";
    EXPECT_EQ(thumbs().Cell(IndexOf(copyNo))->ItemNo(), copyNo);
    EXPECT_EQ(preview().CurrentItemNo(), m_items[0].ItemNo);

    // The list view the same way.
    m_frame->OnCommand(cmd::ModeList);
    Settle();
    pane().ListCtrl()->SelectOnly(IndexOf(m_items[1].ItemNo));
    Settle();
    reloads.clear();
    QueueItemCommand(pane(), itemcmd::Duplicate, 0);
    Settle();
    EXPECT_EQ(reloads.count(), 0);
    // Three imported items plus the copies of a and b.
    ASSERT_EQ(pane().ListCtrl()->Model().rowCount(), 5);
    QStringList shown;
    for (int row = 0; row < 5; ++row)
        shown.append(pane().ListCtrl()->Model().Text(row, 0));
    EXPECT_TRUE(shown.contains(QStringLiteral("bのコピー"))) << qPrintable(shown.join(u','));
}
