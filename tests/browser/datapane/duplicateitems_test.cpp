// Duplicating items into their own folder.
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"

#include <QFile>

namespace {

// Puts the two records of a copy side by side: the file in the album's top folder and the row in
// the database. A duplicate is complete only when both exist, so the tests ask for each
// separately.
class DuplicateItemsTest : public FolderDisplayTest
{
protected:
    bool OnDisk(const QString& name) const { return QFile::exists(m_albumDir + u'/' + name); }
    // Returns 0 when no row of the top folder has this title and extension, so callers can test
    // for a number above 0. A failed query also fails the test.
    qint32 Registered(const QString& title, const QString& ext = QStringLiteral("jpg"))
    {
        bool found = false;
        int no = 0;
        EXPECT_TRUE(db().FindItemByName(m_root.FolderNo, title, ext, found, no));
        return found ? no : 0;
    }
    // The item must already be shown, since IndexOf gives -1 for one that is not in the view. The
    // command is only queued here; Settle runs the event loop that carries it out.
    void Duplicate(qint32 itemNo)
    {
        thumbs().Input().SelectOnly(IndexOf(itemNo));
        QueueItemCommand(pane(), itemcmd::Duplicate, 0);
        Settle();
    }
};

TEST_F(DuplicateItemsTest, CopyNamesFollowTheDiskAndTheAlbum)
{
    const ItemData flower = Import(Picture(QStringLiteral("花.jpg")));
    ASSERT_TRUE(db().SetThumbPos({flower.ItemNo, 300, 200}));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);

    Duplicate(flower.ItemNo);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_TRUE(OnDisk(QStringLiteral("花のコピー.jpg")));
    const qint32 first = Registered(QStringLiteral("花のコピー"));
    ASSERT_GT(first, 0);
    // The lookup goes by the copy's item number. Only the presence of a position row is checked,
    // not its coordinates.
    ThumbPosData pos{first, -1, -1};
    bool found = false;
    ASSERT_TRUE(db().GetThumbPos(pos, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(g_ItemArray.GetSize(), 2) << "the folder is shown again with the copy";
    QFile original(m_albumDir + QStringLiteral("/花.jpg")),
        copy(m_albumDir + QStringLiteral("/花のコピー.jpg"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Equal bytes mean the file was copied as it stands, not decoded and saved again.
    EXPECT_EQ(original.readAll(), copy.readAll());

    // The source is the original again, and its first copy name is now taken both on disk and in
    // the album, so the numbering moves on to その2.
    Duplicate(flower.ItemNo);
    EXPECT_GT(Registered(QStringLiteral("花のコピーその2")), 0);
    EXPECT_TRUE(OnDisk(QStringLiteral("花のコピーその2.jpg")));
}

TEST_F(DuplicateItemsTest, AFileOnlyOnTheDiskTakesTheFirstName)
{
    const ItemData flower = Import(Picture(QStringLiteral("花.jpg")));
    // Copied behind the album's back: the name is taken on disk while no row knows of it.
    ASSERT_TRUE(
        QFile::copy(m_albumDir + QStringLiteral("/花.jpg"), m_albumDir + QStringLiteral("/花のコピー.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    // The disk-only file is not shown: the folder is read from the album.
    Duplicate(flower.ItemNo);
    // Still 0, because the stray file was neither overwritten nor registered under its name.
    EXPECT_EQ(Registered(QStringLiteral("花のコピー")), 0);
    EXPECT_GT(Registered(QStringLiteral("花のコピーその2")), 0);
}

TEST_F(DuplicateItemsTest, TheFolderLimitCountsTheCopy)
{
    m_frame->Settings().KankyoShowFolderMax2000 = 10;
    // Eight rows and the import below make 9 items, one short of the limit of 10.
    AddPictureRows(8);
    const ItemData flower = Import(Picture(QStringLiteral("花.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    Duplicate(flower.ItemNo); // 9 items: the tenth fits
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    EXPECT_GT(Registered(QStringLiteral("花のコピー")), 0);

    // The folder now holds ten items, so this copy would be the eleventh. The refusal must leave
    // neither a file nor a row.
    Duplicate(flower.ItemNo);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("データの登録は、各フォルダ 10 件までです"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("データの複製"));
    EXPECT_FALSE(OnDisk(QStringLiteral("花のコピーその2.jpg")));
    EXPECT_EQ(Registered(QStringLiteral("花のコピーその2")), 0);
}

TEST_F(DuplicateItemsTest, NameLengthLimits)
{
    struct Case {
        QString title;
        bool copied;
    };
    // A copy name: the title and "のコピー" (8 bytes in the program's byte count),
    // the extension and room for the companion text within 255; and the name
    // itself within the file system's 255 bytes of UTF-8.
    const Case cases[]{
        {QString(239, u'a'), true}, {QString(240, u'b'), false},
        {QString(79, QChar(0x82B1)), true}, // 158 counted bytes; 237 + 12 + 4 in UTF-8
        {QString(80, QChar(0x82B1)), false}, // 160 counted bytes, but 240 + 12 + 4 in UTF-8
    };
    for (const Case& c : cases) {
        // The recorder keeps its boxes from case to case, and the count of 1 below is meant for
        // this case alone.
        m_boxes.clear();
        const ItemData item = Import(Picture(c.title + QStringLiteral(".jpg")));
        ASSERT_GT(item.ItemNo, 0) << c.title.size();
        pane().Modes().SetDisplayMode(DM_MEDIUM, false);
        Show(m_root);
        Duplicate(item.ItemNo);
        const QString copyTitle = c.title + QStringLiteral("のコピー");
        EXPECT_EQ(Registered(copyTitle) > 0, c.copied) << c.title.size();
        EXPECT_EQ(OnDisk(copyTitle + QStringLiteral(".jpg")), c.copied);
        if (!c.copied) {
            ASSERT_EQ(m_boxes.count(), 1u);
            EXPECT_EQ(m_boxes.lastText(), QStringLiteral("複製するにはファイル名が長すぎます。"));
        }
    }
}

TEST_F(DuplicateItemsTest, RowsThatCannotBeCopiedLeaveNoFile)
{
    const ItemData flower = Import(Picture(QStringLiteral("花.jpg")));
    const ItemData leaf = Import(Picture(QStringLiteral("葉.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    // Refuses every new row in ItemMST from here on, so the copy fails at its registration. It has
    // to follow the imports, which add rows of their own.
    db().Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    thumbs().Input().SelectAll();
    QueueItemCommand(pane(), itemcmd::Duplicate, 0);
    Settle();
    // Both items are selected, so going on after the failure would have brought a second box.
    ASSERT_EQ(m_boxes.count(), 1u) << "the batch stops at the first failure";
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("複製に失敗しました。"));
    EXPECT_EQ(m_boxes.lastCaption(), QStringLiteral("データの複製"));
    EXPECT_FALSE(OnDisk(QStringLiteral("花のコピー.jpg")));
    EXPECT_FALSE(OnDisk(QStringLiteral("葉のコピー.jpg")));
    (void)leaf;
    (void)flower;
}

TEST_F(DuplicateItemsTest, AMissingFileIsToldAndTheBatchGoesOn)
{
    const ItemData gone = Import(Picture(QStringLiteral("gone.jpg")));
    const ItemData here = Import(Picture(QStringLiteral("here.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    // Removed only after the folder is shown: the item is then still in the view and can be
    // selected although its file is gone.
    ASSERT_TRUE(QFile::remove(m_albumDir + QStringLiteral("/gone.jpg")));
    thumbs().Input().SelectNone();
    thumbs().Cell(IndexOf(gone.ItemNo))->SetSelected(true);
    thumbs().Cell(IndexOf(here.ItemNo))->SetSelected(true);
    QueueItemCommand(pane(), itemcmd::Duplicate, 0);
    Settle();
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.lastText(),
        QStringLiteral("データ「 gone.jpg 」を複製しようとしましたが、ファイルを発見できませんでした。"));
    // Unlike a refused row, a missing file costs only its own item; the other selected one is
    // still copied.
    EXPECT_GT(Registered(QStringLiteral("hereのコピー")), 0);
}

TEST_F(DuplicateItemsTest, AStackIsCopiedWithItsPagesAndOnePageAlone)
{
    const ItemData a = Import(Picture(QStringLiteral("a.jpg")));
    const ItemData b = Import(Picture(QStringLiteral("b.jpg")));
    ItemData stack;
    stack.Title = QStringLiteral("束");
    stack.FolderNo = m_root.FolderNo;
    const qint32 pages[]{a.ItemNo, b.ItemNo};
    // MakeStack has to give the stack its item number, which the duplication below uses to find it
    // in the view.
    ASSERT_TRUE(db().MakeStack(pages, 2, stack));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);

    Duplicate(stack.ItemNo);
    EXPECT_EQ(m_boxes.count(), 0u) << qPrintable(m_boxes.lastText());
    bool found = false;
    int copyNo = 0;
    // Looked up by title alone, because the stack was made without an extension and Registered
    // asks for "jpg".
    ASSERT_TRUE(db().FindItemByTitle(m_root.FolderNo, QStringLiteral("束のコピー"), found, copyNo));
    ASSERT_TRUE(found);
    EXPECT_EQ(db().CountStackPages(copyNo), 2);
    EXPECT_TRUE(OnDisk(QStringLiteral("aのコピー.jpg")));
    EXPECT_TRUE(OnDisk(QStringLiteral("bのコピー.jpg")));

    // The shown page alone.
    itemcmd::DuplicatePage(pane(), IndexOf(stack.ItemNo));
    Settle();
    // The stack's copy already took aのコピー for its first page, so the single page gets the next
    // name.
    const qint32 single = Registered(QStringLiteral("aのコピーその2"));
    ASSERT_GT(single, 0);
    ItemData copied;
    copied.ItemNo = single;
    ASSERT_TRUE(db().GetItem(copied));
    // No mother item: the page's copy stands by itself in the folder and belongs to neither stack.
    EXPECT_EQ(copied.MotherItemNo, 0);
    EXPECT_GE(IndexOf(single), 0) << "appended to the view";
}

TEST_F(DuplicateItemsTest, SearchResultsAreNotDuplicated)
{
    const ItemData flower = Import(Picture(QStringLiteral("花.jpg")));
    pane().Modes().SetDisplayMode(DM_MEDIUM, false);
    Show(m_root);
    FolderData search;
    search.Kind = NK_SEARCH_RESULT;
    // Only the selected node changes; the view is not read again, so the item keeps its index and
    // can still be selected. The commands therefore have an item to work on, and it is the
    // search-result node that holds them back.
    g_DesktopManager.SetSelection(search, nullptr);
    thumbs().Input().SelectOnly(IndexOf(flower.ItemNo));
    QueueItemCommand(pane(), itemcmd::DuplicateAllPages, IndexOf(flower.ItemNo));
    QueueItemCommand(pane(), itemcmd::Duplicate, IndexOf(flower.ItemNo));
    itemcmd::DuplicatePage(pane(), IndexOf(flower.ItemNo));
    Settle();
    EXPECT_FALSE(OnDisk(QStringLiteral("花のコピー.jpg")));
    // The commands do nothing without a word: no file appears and no message is shown.
    EXPECT_EQ(m_boxes.count(), 0u);
}

} // namespace
