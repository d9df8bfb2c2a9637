// The data pane's remaining album work as operations over the album database
// and item numbers, without a window: thumbnails made again, a copy's rows
// registered, a folder's remembered display mode, the favourites search's hits
// and what copied items carry. Rows and files as expected, what they say
// changed, and a refused write or a missing row reported.
#include "browser/operations/clipboarditems.h"
#include "browser/operations/duplicateitem.h"
#include "browser/operations/favoritehits.h"
#include "browser/operations/folderdisplaymode.h"
#include "browser/operations/itemthumbnails.h"
#include "browser/operations/stackops.h"
#include "store/db/dbdatabase.h"
#include "store/files/itempath.h"
#include "store/records/siderows.h"
#include "support/currentalbumtest.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace {

// Keeps the order of the rows, so a comparison with a list of numbers also checks the order in
// which an operation returned them.
QList<qint32> NumbersOf(const std::vector<ItemData>& rows)
{
    QList<qint32> numbers;
    for (const ItemData& row : rows)
        numbers.append(row.ItemNo);
    return numbers;
}

class ItemRecordsTest : public CurrentAlbumTest
{
protected:
    // An item of the top folder; with a colour, its file is a JPEG picture of
    // that colour, else it has no file.
    ItemData AddItem(const QString& title, QColor colour = QColor(), quint32 extFlag = 0)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ExtFlag = extFlag;
        // The insert also fills in item.ItemNo. The callers find the row, its thumbnail and its
        // texts by that number in the returned copy.
        EXPECT_TRUE(db().AddItem(item));
        // A default QColor is not valid, so a call that names no colour leaves a row without a
        // file.
        if (colour.isValid()) {
            // Twice as wide as high, so a thumbnail made from this file differs in shape from the
            // square ones that SetThumb stores by default.
            QImage img(80, 40, QImage::Format_RGB32);
            img.fill(colour);
            EXPECT_TRUE(img.save(ItemFilePath(m_albumDir + u'/', item), "JPEG"));
        }
        return item;
    }
    // A stored thumbnail of one colour.
    static void SetThumb(qint32 itemNo, QColor colour, int w = 20, int h = 20)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        ThumbData t;
        t.ItemNo = itemNo;
        t.ThumbSizeX = w;
        t.ThumbSizeY = h;
        // The buffer writes straight into t.ThumbData, so the image has to be saved before t is
        // added. PNG keeps the colour exactly, which lets the tests compare single pixels.
        QBuffer buffer(&t.ThumbData);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        // The delete comes first so that a second call for the same item replaces its thumbnail;
        // the remake test relies on this to turn a remade one yellow again.
        ASSERT_TRUE(db().GuardedTrans([&] { return db().DeleteThumbnail(itemNo) && db().AddThumbnail(t); }));
    }
    // Gives a null image when the item has no thumbnail or its data cannot be decoded. A pixel
    // read from that is an invalid colour, so a comparison with an expected colour fails.
    static QImage ThumbImage(qint32 itemNo)
    {
        ThumbData t;
        t.ItemNo = itemNo;
        bool found = false;
        EXPECT_TRUE(db().GetThumbnail(t, found));
        QImage img;
        if (found)
            img.loadFromData(t.ThumbData);
        return img;
    }
    static bool HasRow(qint32 itemNo)
    {
        ItemData row;
        row.ItemNo = itemNo;
        return db().GetItem(row);
    }
    // The trigger refuses updates of every row of the table, while inserts and deletes still pass.
    // ABORT undoes the refused statement only. The trigger stays for the rest of the test, so
    // updates that must succeed come before this call, and its fixed name allows one call per
    // database.
    static void RefuseUpdateOf(const QString& table)
    {
        db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ") + table
            + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    // The items of the top folder, by number.
    QList<qint32> TopLevel()
    {
        QList<qint32> numbers;
        // Opens a view that NextViewItem then steps through. The loop ends at the end flag or at a
        // failed read, and both ways lead on to EndView.
        EXPECT_TRUE(db().FirstFolderView(m_root.FolderNo));
        for (;;) {
            ItemData item, page;
            ThumbData thumb, pageThumb;
            ThumbPosData pos;
            bool hasThumb = false, hasPos = false, hasPageThumb = false, end = false;
            if (!db().NextViewItem(item, thumb, hasThumb, pos, hasPos, page, pageThumb, hasPageThumb, end)
                || end)
                break;
            numbers.append(item.ItemNo);
        }
        (void)db().EndView();
        return numbers;
    }
};

} // namespace

TEST_F(ItemRecordsTest, ThumbnailsAreMadeAgainFromTheFilesAndTheRunStopsWhereItIsTold)
{
    const ItemData wide = AddItem(QStringLiteral("wide"), Qt::blue);
    const ItemData gone = AddItem(QStringLiteral("gone")); // no file
    const ItemData other = AddItem(QStringLiteral("other"), Qt::red);
    // Neither picture file is yellow, so a thumbnail that is still yellow afterwards was not made
    // again.
    for (const ItemData& item : {wide, gone, other})
        SetThumb(item.ItemNo, Qt::yellow);
    // The row changed behind the shown entry: the operation reads it again.
    ItemData renamed = wide;
    renamed.ExtFlag = 0x10;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_EXTFLAG, renamed));

    std::vector<int> steps;
    // The callback gets the number of items done so far and returns whether to go on.
    ItemChanges changes = itemops::RemakeThumbnails(
        CurrentAlbumAccess(false), {wide.ItemNo, gone.ItemNo, other.ItemNo}, [&steps](int done) {
            steps.push_back(done);
            return true;
        });
    // The item without a file counts as a step too: three items give 1, 2, 3 although only two
    // thumbnails are made.
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(changes.stopped);
    // An item can be both changed and failed: "gone" has its row returned here and is also listed
    // in failed, but is missing from pictureChanged, which names only items with a new thumbnail.
    EXPECT_EQ(NumbersOf(changes.changed), (QList<qint32>{wide.ItemNo, gone.ItemNo, other.ItemNo}));
    EXPECT_EQ(changes.changed[0].ExtFlag, 0x10u) << "the row as stored";
    EXPECT_EQ(changes.pictureChanged, (QList<qint32>{wide.ItemNo, other.ItemNo}));
    EXPECT_EQ(changes.failed, QList<qint32>{gone.ItemNo});
    const QImage made = ThumbImage(wide.ItemNo);
    EXPECT_GT(made.width(), made.height()) << "made from the 80 x 40 file";
    // JPEG does not keep colours exactly, so the check is only that the yellow has gone. The
    // middle is taken from the image's own size, which is not fixed here.
    EXPECT_NE(made.pixelColor(made.width() / 2, made.height() / 2), QColor(Qt::yellow));
    EXPECT_EQ(ThumbImage(gone.ItemNo).pixelColor(10, 10), QColor(Qt::yellow)) << "the old one kept";

    // A cancel after the first item leaves the others as they were.
    SetThumb(wide.ItemNo, Qt::yellow);
    SetThumb(other.ItemNo, Qt::yellow);
    // The callback runs after an item's work, so its first false comes when "wide" is already made
    // again and only "other" is spared.
    changes = itemops::RemakeThumbnails(
        CurrentAlbumAccess(false), {wide.ItemNo, other.ItemNo}, [](int) { return false; });
    EXPECT_EQ(changes.pictureChanged, QList<qint32>{wide.ItemNo});
    EXPECT_EQ(ThumbImage(other.ItemNo).pixelColor(10, 10), QColor(Qt::yellow));

    // An item without a row ends the run: nothing done before it, stopped.
    changes = itemops::RemakeThumbnails(CurrentAlbumAccess(false), {987654, other.ItemNo});
    // A missing row is handled more strictly than a missing file: the file above only failed its
    // own item, whereas here the item after it is not reached either.
    EXPECT_TRUE(changes.stopped);
    EXPECT_EQ(changes.failed, QList<qint32>{987654});
    // IsEmpty holds although failed has an entry, so it must not be read as "nothing went wrong".
    EXPECT_TRUE(changes.IsEmpty());
    EXPECT_EQ(ThumbImage(other.ItemNo).pixelColor(10, 10), QColor(Qt::yellow));
}

TEST_F(ItemRecordsTest, ACopyWhoseFileTheCallerWritesGetsItsRowsAndLeavesNoneWhenRefused)
{
    const ItemData source = AddItem(QStringLiteral("photo"), Qt::green);
    // The source's file is green and its stored thumbnail magenta, so a magenta thumbnail on the
    // copy was taken from the source's record and not made from the file.
    SetThumb(source.ItemNo, Qt::magenta);
    // A position other than 0, 0, so that the copy's 0, 0 below cannot be the source's position
    // carried over.
    ASSERT_TRUE(db().SetThumbPos({source.ItemNo, 120, 80}));
    ASSERT_TRUE(db().SetItemText({source.ItemNo, COleDateTime(2021, 5, 1, 0, 0, 0), QStringLiteral("note")}));

    struct Case {
        const char* name;
        QString ext;
        QString wantedExt;
    };
    // An empty extension means the source's own is kept; any other replaces it in the copy's row.
    const Case cases[]{
        {"the source's extension", QString(), QStringLiteral("jpg")},
        {"another extension", QStringLiteral("png"), QStringLiteral("png")},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString title = QStringLiteral("photo_edit%1").arg(++n);
        const ItemChanges changes = itemops::RegisterItemCopy(db(), source, title, c.ext);
        ASSERT_EQ(changes.inserted.size(), 1u) << c.name;
        EXPECT_FALSE(changes.stopped) << c.name;
        EXPECT_TRUE(changes.failed.isEmpty()) << c.name;
        const ItemData copy = changes.inserted[0];
        EXPECT_NE(copy.ItemNo, source.ItemNo);
        ItemData row;
        row.ItemNo = copy.ItemNo;
        ASSERT_TRUE(db().GetItem(row)) << c.name;
        EXPECT_EQ(row.Title, title) << c.name;
        EXPECT_EQ(row.Ext, c.wantedExt) << c.name;
        EXPECT_EQ(row.FolderNo, source.FolderNo) << c.name;
        EXPECT_EQ(ThumbImage(copy.ItemNo).pixelColor(10, 10), QColor(Qt::magenta)) << c.name;
        // Starts at -1, -1 so that the expected 0, 0 can only come from the stored row and not
        // from the initial values.
        ThumbPosData pos{copy.ItemNo, -1, -1};
        bool found = false;
        ASSERT_TRUE(db().GetThumbPos(pos, found));
        EXPECT_TRUE(found && pos.ThumbPosX == 0 && pos.ThumbPosY == 0) << c.name << ": placed anew";
        ItemTextData text;
        text.ItemNo = copy.ItemNo;
        ASSERT_TRUE(db().GetItemText(text, found));
        EXPECT_EQ(text.Text, QStringLiteral("note")) << c.name;
        EXPECT_FALSE(QFile::exists(ItemFilePath(m_albumDir + u'/', row))) << c.name << ": no file written";
    }
    const QList<qint32> before = TopLevel();
    // The source and the two copies made by the cases above.
    EXPECT_EQ(before.size(), 3);

    // The new extension cannot be written: the copy's rows go again.
    RefuseUpdateOf(QStringLiteral("ItemMST"));
    // "bmp" differs from the source's "jpg", so the copy's row needs an update after its insert,
    // and the trigger refuses just that. The row already inserted must then be removed.
    ItemChanges refused
        = itemops::RegisterItemCopy(db(), source, QStringLiteral("photo_edit9"), QStringLiteral("bmp"));
    EXPECT_TRUE(refused.stopped);
    EXPECT_TRUE(refused.inserted.empty());
    // The failure names the source, as the copy's number no longer has a row.
    EXPECT_EQ(refused.failed, QList<qint32>{source.ItemNo});
    EXPECT_EQ(TopLevel(), before);

    // A source without a row.
    ItemData missing = source;
    // Only the number is changed, so the title and folder passed in are still good: the refusal
    // shows that the source's row is looked up by its number.
    missing.ItemNo = 987654;
    refused = itemops::RegisterItemCopy(db(), missing, QStringLiteral("ghost"), QString());
    EXPECT_TRUE(refused.stopped);
    EXPECT_EQ(refused.failed, QList<qint32>{987654});
    EXPECT_EQ(TopLevel(), before);
}

TEST_F(ItemRecordsTest, AFolderRemembersItsDisplayModeInItsRowAndAFailedWriteIsSaid)
{
    FolderData folder = m_root;
    // The stored value is 0x52. Mode 5 has to replace the 2 and give 0x55; merely adding its bits
    // would give 0x57.
    folder.ExtFlag = 0x50 | 2;
    ASSERT_TRUE(db().UpdateFolder(folder));
    FolderData row;
    row.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().GetFolder(row));

    ASSERT_TRUE(itemops::StoreFolderDisplayMode(db(), row, 5));
    FolderData stored;
    stored.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().GetFolder(stored));
    EXPECT_EQ(stored.ExtFlag, 0x50u | 5u) << "the other flags stay";

    RefuseUpdateOf(QStringLiteral("FolderMST"));
    EXPECT_FALSE(itemops::StoreFolderDisplayMode(db(), stored, 3));
    // Read again from the table, because the struct passed to the refused call would not show what
    // is stored. A write that got through would have given 0x53.
    ASSERT_TRUE(db().GetFolder(stored));
    EXPECT_EQ(stored.ExtFlag, 0x50u | 5u);
}

TEST_F(ItemRecordsTest, TheFavouritesSearchRecordsTheItemsWithTheChosenMarksAsHits)
{
    const ItemData none = AddItem(QStringLiteral("none"));
    const ItemData first = AddItem(QStringLiteral("first"), QColor(), 0x10);
    const ItemData both = AddItem(QStringLiteral("both"), QColor(), 0x30);
    const ItemData second = AddItem(QStringLiteral("second"), QColor(), 0x20);
    (void)none;

    // Sorted by number, so the order of the search view does not matter. The expected lists below
    // are written in the order the items were added, which relies on later items getting higher
    // numbers.
    auto hits = [] {
        QList<qint32> numbers;
        EXPECT_TRUE(db().FirstSearchView());
        for (;;) {
            ItemData item, page;
            ThumbData thumb, pageThumb;
            ThumbPosData pos;
            bool hasThumb = false, hasPos = false, hasPageThumb = false, end = false;
            if (!db().NextViewItem(item, thumb, hasThumb, pos, hasPos, page, pageThumb, hasPageThumb, end)
                || end)
                break;
            numbers.append(item.ItemNo);
        }
        (void)db().EndView();
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    struct Case {
        quint32 tags;
        bool matchAll;
        QList<qint32> hits;
    };
    // With 0x30, matching all needs both 0x10 and 0x20, which only "both" has, while matching any
    // also takes "first" and "second". With no mark chosen there are no hits, although every
    // item's flags would pass a plain "has all of none" test.
    const Case cases[]{
        {0x30, true, {both.ItemNo}},
        {0x30, false, {first.ItemNo, both.ItemNo, second.ItemNo}},
        {0x10, false, {first.ItemNo, both.ItemNo}},
        {0, true, {}},
    };
    // The cases share one album, so each search must also clear the hits of the one before:
    // "second" is a hit of the second case and must be gone in the third.
    for (const Case& c : cases) {
        EXPECT_EQ(itemops::RecordFavoriteHits(db(), c.tags, c.matchAll), itemops::FavoriteHits::Recorded);
        EXPECT_EQ(hits(), c.hits) << c.tags << " " << c.matchAll;
    }

    // A closed album runs no search.
    ASSERT_TRUE(db().CloseDatabase());
    // NotRun is distinct from a search that ran and found nothing, which the last case above
    // reports as Recorded.
    EXPECT_EQ(itemops::RecordFavoriteHits(db(), 0x10, false), itemops::FavoriteHits::NotRun);
}

TEST_F(ItemRecordsTest, CopiedItemsCarryTheirReferencesAndFilesAndAStackItsShownPage)
{
    const ItemData plain = AddItem(QStringLiteral("plain"), Qt::blue);
    const ItemData p1 = AddItem(QStringLiteral("p1"), Qt::red);
    const ItemData p2 = AddItem(QStringLiteral("p2"), Qt::red);
    const ItemChanges made = itemops::MakeStack(db(), {p1.ItemNo, p2.ItemNo},
        {m_root.FolderNo, QStringLiteral("pages"), QPoint(0, 0), QString(),
            COleDateTime(2020, 1, 1, 0, 0, 0)});
    ASSERT_EQ(made.inserted.size(), 1u);
    const ItemData stack = made.inserted[0];

    DesktopEntry registration;
    registration.Path = m_dbPath;
    registration.MediaID = 0x1234;
    // The records and files come back in the order of these entries, which is why they are checked
    // by index.
    std::vector<ItemEntry> entries(2);
    entries[0].Item = plain;
    entries[1].Item = stack;
    const itemops::ClipboardItems local
        = itemops::CollectClipboardItems(CurrentAlbumAccess(false), NK_LOCAL_ALBUM, registration, entries);
    ASSERT_EQ(local.records.size(), 2);
    EXPECT_EQ(local.records[0].AlbumKind, NK_LOCAL_ALBUM);
    EXPECT_EQ(local.records[0].MediaSerial, 0x1234u);
    EXPECT_EQ(local.records[0].AlbumDir, m_albumDir);
    // Empty because the items lie in the album's top folder.
    EXPECT_EQ(local.records[0].FolderPath, QString());
    EXPECT_EQ(local.records[0].Title, QStringLiteral("plain"));
    EXPECT_EQ(local.records[0].IsStack, 0);
    EXPECT_EQ(local.records[1].IsStack, 1);
    EXPECT_EQ(local.records[1].Title, QStringLiteral("p1")) << "the stack's shown page";
    // One file for each entry: the stack brings p1.jpg, its shown page, and p2.jpg is not carried.
    EXPECT_EQ(local.files,
        (QList<QUrl>{QUrl::fromLocalFile(m_albumDir + QStringLiteral("/plain.jpg")),
            QUrl::fromLocalFile(m_albumDir + QStringLiteral("/p1.jpg"))}));

    // A stack whose page cannot be read is left out; an album of no known kind
    // carries nothing.
    ItemData broken = stack;
    // The stack has two pages, so there is no page 99. Its entry is dropped alone, and the plain
    // item still gives one record and one file.
    broken.PageNo = 99;
    entries[1].Item = broken;
    const itemops::ClipboardItems left
        = itemops::CollectClipboardItems(CurrentAlbumAccess(false), NK_LOCAL_ALBUM, registration, entries);
    EXPECT_EQ(left.records.size(), 1);
    EXPECT_EQ(left.files.size(), 1);
    // The entries still include the plain item that was carried a moment ago, so the album kind
    // alone decides here.
    EXPECT_TRUE(
        itemops::CollectClipboardItems(CurrentAlbumAccess(false), NK_SEARCH_RESULT, registration, entries)
            .records.isEmpty());
}
