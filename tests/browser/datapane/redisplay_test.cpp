/*
 * Displays folders in the thumbnail pane of a test album and checks that the shared entry array,
 * the cells, the status text, the preview and the album's rows agree afterwards. The tests import
 * generated pictures or insert rows directly, call Show or RedisplayItems, and then read
 * g_ItemArray and the cells by the same index. Part of the work finishes later: remade thumbnails,
 * size texts and queued commands need WaitForRemakes, a polling wait or Settle before their
 * results are read. Further tests cover the folder's mode bits, the limit on filtered items, and
 * the focus around queued commands.
 */
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/preview/previewpane.h"
#include "pipeline/crypto/encryptfile.h"
#include "platform/dao/daoworkspace.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/framestatusbar.h"
#include "store/system/userfolders.h"

#include <QFile>
#include <QTest>

namespace {

QString StatusCount(CMainFrame& frame)
{
    return frame.StatusPanes().PaneText(2103);
}

TEST_F(FolderDisplayTest, RedisplayListsTheFolderAndRepairsThumbnailsAndPositions)
{
    // The two shapes try both limits of the fit into the picture box: the wide picture is bound by
    // the width, the tall one by the height.
    const ItemData a = Import(Picture(QStringLiteral("a.jpg"), 200, 100));
    const ItemData b = Import(Picture(QStringLiteral("b.jpg"), 100, 200));
    // Three pages made one stack.
    const ItemData p1 = Import(Picture(QStringLiteral("p1.jpg")));
    const ItemData p2 = Import(Picture(QStringLiteral("p2.jpg")));
    const ItemData p3 = Import(Picture(QStringLiteral("p3.jpg")));
    const qint32 pages[]{p1.ItemNo, p2.ItemNo, p3.ItemNo};
    ItemData stack;
    stack.FolderNo = m_root.FolderNo;
    stack.Title = QStringLiteral("三頁");
    // The number of the new stack comes back in stack.ItemNo, which the expected list and the
    // lookups below rely on.
    ASSERT_TRUE(db().MakeStack(pages, 3, stack)) << qPrintable(db().m_strError);
    // A document without a thumbnail row.
    ItemData memo;
    memo.Title = QStringLiteral("覚え書き");
    memo.Ext = QStringLiteral("doc");
    memo.ItemType = IT_DOCUMENT;
    memo.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().AddItem(memo));
    // The position row is added by hand so that this item lacks only its thumbnail; a missing
    // position is tried separately with c.jpg.
    ASSERT_TRUE(db().AddThumbPos({memo.ItemNo, 0, 0}));
    {
        // The file is named after the row's title and extension, as the imported pictures are, so
        // the row has a file to stand for.
        QFile file(m_albumDir + QStringLiteral("/覚え書き.doc"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("document");
    }
    // An encrypted picture.
    const QString secret = m_sources + QStringLiteral("/secret.jpg");
    // Zero means success. Only the encrypted copy is imported; plain.jpg stays in the sources
    // folder.
    ASSERT_EQ(
        EncryptImageFile(Picture(QStringLiteral("plain.jpg")), secret, QStringLiteral("PASS"), false, false),
        0);
    const ItemData enc = Import(secret);
    // A picture without a position row.
    const ItemData noPos = Import(Picture(QStringLiteral("c.jpg")));
    // The import has already written a position, so it is taken out again to make the display add
    // one.
    ASSERT_TRUE(db().DeleteThumbPos(noPos.ItemNo));
    // A picture touched after its thumbnail: 10.7 seconds later, so that only
    // a comparison at whole seconds finds the new thumbnail current afterwards.
    const ItemData touched = Import(Picture(QStringLiteral("d.jpg")));
    const QString touchedPath = m_albumDir + QStringLiteral("/d.jpg");
    const QDateTime stamp = ThumbRow(touched.ItemNo).ThumbDateTime.ToQDateTime().addMSecs(10700);
    {
        QFile f(touchedPath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Qt sets a file time only through an open file, hence the open just before.
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // A video, when the tool to make one is there.
    ItemData video;
    const QString videoPath = m_sources + QStringLiteral("/clip.mp4");
    // Without the tool the video is left out of both the album and the expected list, so the rest
    // of the test still runs.
    const bool withVideo = MakeVideo(videoPath);
    if (withVideo)
        video = Import(videoPath);

    Show(m_root);

    // The stack stands here for its three pages, which gives seven entries, or eight with the
    // video.
    std::vector<qint32> expected{
        a.ItemNo, b.ItemNo, stack.ItemNo, memo.ItemNo, enc.ItemNo, noPos.ItemNo, touched.ItemNo};
    if (withVideo)
        expected.push_back(video.ItemNo);
    // Both counts must hold before the loop, which uses one index for the array and for the cells.
    ASSERT_EQ(g_ItemArray.GetSize(), qsizetype(expected.size()));
    ASSERT_EQ(thumbs().CellCount(), int(expected.size()));
    std::vector<qint32> listed;
    for (int i = 0; i < thumbs().CellCount(); ++i) {
        listed.push_back(g_ItemArray.GetAt(i)->Item.ItemNo);
        EXPECT_EQ(thumbs().Cell(i)->ItemNo(), listed.back()) << "cell " << i << " shows entry " << i;
        EXPECT_EQ(thumbs().Cell(i)->GetIndex(), i);
        // This holds for the stack's entry too: in a folder listing its row sits in Item, and the
        // Stack member stays unset.
        EXPECT_EQ(g_ItemArray.GetAt(i)->IsStack, 0);
        EXPECT_EQ(g_ItemArray.GetAt(i)->Stack.ItemNo, -1);
    }
    // Sorting both sides makes this a check of membership, not of display order. Afterwards only
    // the size of expected is used.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << "pages of the stack are not listed";
    const ItemData& stackEntry = g_ItemArray.GetAt(IndexOf(stack.ItemNo))->Item;
    EXPECT_EQ(stackEntry.ItemType, IT_STACK);
    EXPECT_EQ(stackEntry.PageCount, 3);

    EXPECT_EQ(pane().DisplayMode(), DM_MEDIUM) << "a folder whose mode bits are 0 opens in medium thumbnails";
    // The stack counts as one item in the text; its pages are not added.
    EXPECT_EQ(StatusCount(*m_frame), QStringLiteral("%1 個のデータ").arg(expected.size()));

    ThumbPosData pos;
    pos.ItemNo = noPos.ItemNo;
    bool found = false;
    // ItemNo is the key going in, and found tells whether a row exists. The added row holds 0, 0
    // and not the place where the cell was laid out.
    ASSERT_TRUE(db().GetThumbPos(pos, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(pos.ThumbPosX, 0);
    EXPECT_EQ(pos.ThumbPosY, 0);

    // The touched picture got a new thumbnail dated at the file's whole second,
    // made after the paint.
    WaitForRemakes();
    QDateTime whole = stamp;
    // Integer division drops the milliseconds: a stamp ending in 10700 ms becomes 10 and then
    // 10000 ms. Compared by milliseconds, the file would stay 700 ms newer than its thumbnail and
    // be remade at each display.
    whole.setMSecsSinceEpoch(stamp.toMSecsSinceEpoch() / 1000 * 1000);
    EXPECT_EQ(ThumbRow(touched.ItemNo).ThumbDateTime.ToQDateTime(), whole);

    // The cells: laid out in rows from (2 + w / 2, 2); pictures fitted to the
    // medium box; type icons with their marks.
    const CThumbCell* first = thumbs().Cell(0);
    // The anchor is the middle of the cell's top edge, so a cell 120 wide would start the row at x
    // = 62.
    EXPECT_EQ(first->GetAnchor(), QPoint(2 + first->GetCellSize().width() / 2, 2));
    const CThumbCell* wideCell = thumbs().Cell(IndexOf(a.ItemNo));
    ASSERT_TRUE(wideCell->Image().HasContent());
    // 200 × 100 is scaled by 0.49 to reach the width of 98. The 100 × 200 picture below is scaled
    // by 0.37 to reach the height of 74.
    EXPECT_EQ(wideCell->Image().Picture().size(), QSize(98, 49));
    EXPECT_EQ(wideCell->Image().OverlayIcon(), 0) << "a picture carries no mark";
    EXPECT_EQ(thumbs().Cell(IndexOf(b.ItemNo))->Image().Picture().size(), QSize(37, 74));
    const CThumbCell* memoCell = thumbs().Cell(IndexOf(memo.ItemNo));
    EXPECT_TRUE(memoCell->Image().IsTypeIcon());
    const CThumbCell* encCell = thumbs().Cell(IndexOf(enc.ItemNo));
    // The encrypted picture gets an icon in place of its image, and the mark tells it from an
    // ordinary type icon. The video further down is the opposite case: a real image that carries a
    // mark.
    EXPECT_TRUE(encCell->Image().IsTypeIcon());
    EXPECT_EQ(encCell->Image().OverlayIcon(), int(kIconEncrypted));
    if (withVideo) {
        const CThumbCell* videoCell = thumbs().Cell(IndexOf(video.ItemNo));
        ASSERT_TRUE(videoCell->Image().HasContent());
        EXPECT_FALSE(videoCell->Image().IsTypeIcon());
        EXPECT_EQ(videoCell->Image().OverlayIcon(), int(kIconNotPicture));
    }
    // The size is read from the file's header away from the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wideCell->SizeText() == QStringLiteral("200 × 100"); }, 60000));
    // Compared once more after the wait so that a failure prints the text the cell really had.
    EXPECT_EQ(wideCell->SizeText(), QStringLiteral("200 × 100"));
    EXPECT_EQ(memoCell->SizeText(), QStringLiteral("－"));

    // The preview took the first entry; a stack has no file of its own to show.
    CPreviewPane& preview = *m_view->Preview();
    const bool firstIsStack = g_ItemArray.GetAt(0)->Item.ItemType == IT_STACK;
    // The test does not fix which entry comes first, so both outcomes are allowed for: no current
    // item for a stack, index 0 otherwise.
    EXPECT_EQ(preview.GetCurrentItemIndex(), firstIsStack ? -1 : 0);
    preview.SelectItem(false, IndexOf(a.ItemNo));
    EXPECT_EQ(preview.GetCurrentItemIndex(), IndexOf(a.ItemNo));
    EXPECT_EQ(preview.ShownPath(), m_albumDir + QStringLiteral("/a.jpg"));

    // A second display remakes nothing: a marked row stays as it is.
    ThumbData marked = ThumbRow(touched.ItemNo);
    // The row was read again after the remake, so it belongs to the current thumbnail. The bytes
    // are no image; they only serve to show whether something wrote over them.
    marked.ThumbData = QByteArrayLiteral("marked");
    ASSERT_TRUE(db().UpdateThumbnail(marked, 0x8));
    Show(m_root);
    EXPECT_EQ(ThumbRow(touched.ItemNo).ThumbData, QByteArrayLiteral("marked"));
    EXPECT_EQ(thumbs().CellCount(), int(expected.size()));
    EXPECT_EQ(preview.GetCurrentItemIndex(), IndexOf(a.ItemNo)) << "the current item follows the reload";
}

TEST_F(FolderDisplayTest, DisplayModeComesFromTheFolderAndARootEmptiesThePane)
{
    Import(Picture(QStringLiteral("a.jpg")));
    // One display: the low three bits of the folder's ExtFlag, the mode in force before it and the
    // mode expected after it.
    struct Case {
        quint32 bits;
        int before, after;
    };
    // Bits of 1 keep the mode in force, which takes two rows with different starting modes to
    // show. The values 0, 2, 4 and 5 choose a mode whatever was set before.
    const Case cases[]{{0, DM_EXTRA_LARGE, DM_MEDIUM}, {1, DM_EXTRA_LARGE, DM_EXTRA_LARGE},
        {1, DM_SMALL, DM_SMALL}, {2, DM_MEDIUM, DM_SMALL}, {4, DM_MEDIUM, DM_LARGE},
        {5, DM_MEDIUM, DM_EXTRA_LARGE}};
    for (const Case& c : cases) {
        pane().Modes().SetDisplayMode(c.before, false);
        FolderData row = m_root;
        // Only the low three bits are replaced: a flag of 0x15 with bits 2 becomes 0x10 | 2 =
        // 0x12.
        row.ExtFlag = (row.ExtFlag & ~7u) | c.bits;
        // The bits go into the stored row while m_root stays as it was, so the display has to take
        // them from the album and not from its argument.
        ASSERT_TRUE(db().UpdateFolder(row));
        Show(m_root);
        EXPECT_EQ(pane().DisplayMode(), c.after) << "bits " << c.bits;
        EXPECT_EQ(thumbs().CellCount(), 1);
        const QSize box = ThumbPictureBox(c.after);
        // The picture section is 13 higher than the picture box, so a box 74 high would give 87.
        EXPECT_EQ(thumbs().Cell(0)->PictureSectionRect().height(), box.height() + 10 + 3);
    }
    // A root empties the pane and keeps the mode.
    FolderData root;
    root.Kind = NK_LOCAL_ROOT;
    root.FolderNo = 0;
    Show(root);
    EXPECT_EQ(g_ItemArray.GetSize(), 0);
    EXPECT_EQ(thumbs().CellCount(), 0);
    // Extra large is what the last case left behind, so reordering the cases changes the value
    // expected here.
    EXPECT_EQ(pane().DisplayMode(), DM_EXTRA_LARGE);
    EXPECT_EQ(StatusCount(*m_frame), QStringLiteral("0 個のデータ"));
    EXPECT_EQ(m_view->Preview()->GetCurrentItemIndex(), -1);
}

TEST_F(FolderDisplayTest, FilterListsAtMost4000Items)
{
    // Items of one day, straight into the album's rows.
    const COleDateTime day(2007, 5, 18, 0, 0, 0);
    // One transaction surrounds the whole batch, since 4000 items take 8000 inserts that would
    // otherwise be committed one by one.
    auto addItems = [&](int from, int count) {
        db().m_pWorkspace->BeginTrans();
        for (int no = from; no < from + count; ++no) {
            // COleDateTime counts in days, so adding 0.5 dates the items at noon, well inside the
            // filter's day. Numbers and titles follow from no, so a second batch must start after
            // the first.
            db().Execute(QStringLiteral(
                             "INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, "
                             "Ext, ItemDateTime) VALUES (?, ?, 0, 0, ?, 0, 'dat', ?)"),
                DaoParams{no, m_root.FolderNo, QStringLiteral("f%1").arg(no), day.m_dt + 0.5});
            db().Execute(
                QStringLiteral("INSERT INTO ThumbPos (ItemNo, ThumbPosX, ThumbPosY) VALUES (?, 0, 0)"),
                DaoParams{no});
        }
        db().m_pWorkspace->CommitTrans();
    };
    addItems(1, 4000);
    ItemFilterData filter;
    filter.mode = ItemFilterData::DateRange;
    filter.from = day;
    filter.to = COleDateTime(2007, 5, 18, 23, 59, 59);
    pane().RedisplayItems(m_root, 0, 0, true, -1, &filter);
    // Exactly 4000 matches are still listed, and without a message.
    EXPECT_EQ(g_ItemArray.GetSize(), 4000);
    EXPECT_EQ(thumbs().CellCount(), 4000);
    EXPECT_EQ(m_boxes.count(), 0u);

    // One more match passes the limit. The pane is then emptied rather than cut to the first 4000,
    // and the old listing does not stay.
    addItems(4001, 1);
    pane().RedisplayItems(m_root, 0, 0, true, -1, &filter);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("条件に当てはまるファイルが多すぎて表示できません。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("フォルダ表示"));
    EXPECT_EQ(g_ItemArray.GetSize(), 0);
    EXPECT_EQ(thumbs().CellCount(), 0);
}

// What an item command run from the menus and keys sees of the focus.
QLineEdit* s_focusTaker = nullptr;
// TakeFocus is a plain function and cannot capture, so it finds its targets through these two
// pointers. Both must be set before it is queued, because it uses them unchecked.
std::vector<int>* s_seen = nullptr;

void TakeFocus(CDataShowPane&, int index)
{
    s_seen->push_back(index);
    s_focusTaker->setFocus();
}

TEST_F(FolderDisplayTest, ItemCommandsRunFromTheEventLoop)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        Import(Picture(QString::fromLatin1(name)));
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 3);

    QueueItemCommand(pane(), itemcmd::SelectAll, 0);
    EXPECT_TRUE(thumbs().Input().SelectedIndices().empty()) << "queued, not run at once";
    Settle();
    EXPECT_EQ(thumbs().Input().SelectedIndices(), (std::vector<int>{0, 1, 2}));
    QueueItemCommand(pane(), itemcmd::SelectNone, 0);
    Settle();
    EXPECT_TRUE(thumbs().Input().SelectedIndices().empty());

    // Ids that name no item command change nothing.
    thumbs().Cell(1)->SetSelected(true);
    // Cell 1 alone is selected beforehand, so a stray select-all would show as {0, 1, 2} and a
    // stray select-none as an empty list.
    for (int id : {cmd::SelectAll, cmd::SelectNone, cmd::ModeSmall, cmd::SortTitleUp, cmd::CellEditSelected,
             cmd::CellCorrectSelected, cmd::CellBulkTitle, cmd::Import, 2, 999}) {
        EXPECT_EQ(ItemCommandOfId(id), nullptr) << id;
        pane().RunItemCommand(id, 0);
    }
    Settle();
    EXPECT_EQ(thumbs().Input().SelectedIndices(), (std::vector<int>{1}));

    // Showing an item selects it alone.
    QueueItemCommand(pane(), itemcmd::ShowAndSelect, 2);
    Settle();
    EXPECT_EQ(thumbs().Input().SelectedIndices(), (std::vector<int>{2}));

    // A command gets its index; the focus goes back to the window that had
    // it, except after the rename in place.
    QLineEdit* editor = new QLineEdit(m_view);
    // A hidden widget would not take the focus when TakeFocus asks for it.
    editor->show();
    std::vector<int> seen;
    s_focusTaker = editor;
    s_seen = &seen;
    EXPECT_EQ(ItemCommandOfId(cmd::CellProperties), &itemcmd::Properties) << "the cell menu's properties";
    thumbs().setFocus();
    Settle();
    // The focus must start on the cells, or finding it there after the command would prove
    // nothing.
    ASSERT_EQ(QApplication::focusWidget(), &thumbs());
    QueueItemCommand(pane(), TakeFocus, 2);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), &thumbs()) << "the focus returns";
    // The same command with Keep leaves the focus where the command put it. The different index
    // shows in seen which run came first.
    QueueItemCommand(pane(), TakeFocus, 1, CommandFocus::Keep);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the title editor keeps it";
    EXPECT_EQ(seen, (std::vector<int>{2, 1}));
}

// Whichever reading shows the folder again (the refresh reading too, which no
// list names thumbnails for), a thumbnail older than its file is made anew.
TEST_F(FolderDisplayTest, EitherReadingLeavesNoThumbnailOlderThanItsFile)
{
    const ItemData item = Import(Picture(QStringLiteral("e.jpg"), 200, 100, QColor(220, 20, 20)));
    const QString path = m_albumDir + QStringLiteral("/e.jpg");
    // The file drawn again in that colour and dated after its thumbnail.
    auto redraw = [&](QColor colour) {
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(path, "JPEG", 90));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The date is set after the save, which would otherwise stamp the file with the present
        // time. Counting from the current thumbnail keeps the file newer in the second round too,
        // when the first round has already moved the thumbnail's date.
        ASSERT_TRUE(f.setFileTime(ThumbRow(item.ItemNo).ThumbDateTime.ToQDateTime().addSecs(60),
            QFileDevice::FileModificationTime));
    };
    // The stored thumbnail's mean red and blue.
    auto means = [&] {
        QImage img;
        // GoogleTest's fatal checks need a function returning void, so a lambda that returns a
        // value has to use EXPECT.
        EXPECT_TRUE(img.loadFromData(ThumbRow(item.ItemNo).ThumbData));
        img = img.convertToFormat(QImage::Format_RGB32);
        double red = 0, bl = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                red += qRed(img.pixel(x, y));
                bl += qBlue(img.pixel(x, y));
            }
        const double n = double(img.width()) * img.height();
        return std::pair<double, double>{red / n, bl / n};
    };
    struct Reading {
        const char* name;
        int refreshMode;
        QColor colour;
    };
    // The picture goes from red to blue to green. A stale thumbnail would show about 220 red in
    // the first round and about 220 blue in the second, where 20 is expected.
    for (const Reading& r :
        {Reading{"refresh", 1, QColor(20, 20, 220)}, Reading{"plain", 0, QColor(20, 220, 20)}}) {
        redraw(r.colour);
        pane().RedisplayItems(m_root, 1, r.refreshMode, false, -1, nullptr);
        WaitForRemakes();
        ASSERT_EQ(g_ItemArray.GetSize(), 1) << r.name;
        const auto [red, bl] = means();
        // The tolerance of 25 leaves room for JPEG loss and is far below the 200 that separates
        // the colours.
        EXPECT_NEAR(red, r.colour.red(), 25) << r.name;
        EXPECT_NEAR(bl, r.colour.blue(), 25) << r.name;
    }
}

} // namespace
