// Item rows: adding, reading, changing, finding, counting and deleting them, and
// the item cursor.
#include "store/db/storedtext.h"
#include "support/dbrows_fixture.h"

#include <functional>

using dbrowstest::AlbumTest;

namespace {

using DbItems = AlbumTest;

// Fills the fields with values that differ from what a new row gets: ItemNo 77, MotherItemNo 12
// and PageNo 3 must be replaced by AddItem. The floats are exact in binary, so they can be
// compared with == after a round trip, and ExtFlag has its top bit set to catch a lost sign
// conversion.
ItemData record(qint32 folderNo, const QString& title, const QString& ext = QStringLiteral("jpg"))
{
    ItemData item;
    item.ItemNo = 77;
    item.FolderNo = folderNo;
    item.Title = title;
    item.Ext = ext;
    item.ItemType = IT_PICTURE;
    item.ItemDateTime = COleDateTime(2024, 5, 6, 7, 8, 9);
    item.MotherItemNo = 12;
    item.PageNo = 3;
    item.Creator = QStringLiteral("o'brien|cam");
    item.Comment = QStringLiteral("コメント 'x'");
    item.PageCount = 9;
    item.ExtFlag = 0x80000001u;
    item.TebureLen = 1.5f;
    item.TebureAngle = 45.25f;
    item.PinbokeRadius = 2.75f;
    return item;
}

// The numbers a cursor walk delivers, each with the page count it came with.
QStringList walk(CdbDatabase& db)
{
    // Each row becomes "title:page count", so a stack "s" with three pages reads "s:3" and a
    // single item "a" reads "a:0". As with folders, a failure comes back as a list holding only
    // the error text.
    QStringList out;
    for (;;) {
        ItemData item;
        bool end = false;
        if (!db.NextItem(item, end))
            return {QStringLiteral("<failed: ") + db.m_strError + u'>'};
        if (end)
            break;
        out << QStringLiteral("%1:%2").arg(item.Title).arg(item.PageCount);
    }
    // Ends the walk the caller started. Without it the next First would be refused, since only one
    // item walk can be open.
    EXPECT_TRUE(db.EndItem());
    return out;
}

} // namespace

TEST_F(DbItems, AddAndGetRoundTripEveryFieldAndRefuseStacks)
{
    const qint32 folder = a.folder(QStringLiteral("f"));
    ItemData stack = record(folder, QStringLiteral("s"));
    // AddItem takes single items only. The refusal comes before anything is written, which the row
    // count of 0 confirms.
    stack.ItemType = IT_STACK;
    a.db.m_strError.clear();
    EXPECT_FALSE(a.db.AddItem(stack));
    EXPECT_EQ(a.db.m_strError, QStringLiteral("指定されたItemTypeにIT_STACKが指定されています。"));
    EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM ItemMST")), 0);

    ItemData item = record(folder, QStringLiteral("it's|a ph'oto"));
    ASSERT_TRUE(a.db.AddItem(item)) << qPrintable(a.db.m_strError);
    EXPECT_GT(item.ItemNo, 0);
    // AddItem writes back what it stored: the 12 and 3 from the record are gone, because an added
    // item is top-level and belongs to no stack.
    EXPECT_EQ(item.MotherItemNo, 0);
    EXPECT_EQ(item.PageNo, 0);
    ItemData second = record(folder, QStringLiteral("b"));
    ASSERT_TRUE(a.db.AddItem(second));
    EXPECT_EQ(second.ItemNo, item.ItemNo + 1);

    // Stored form in the row.
    EXPECT_EQ(
        a.rows(QStringLiteral("SELECT Title, Creator, MotherItemNo, PageNo FROM ItemMST WHERE ItemNo = ?"),
            {item.ItemNo}),
        QStringList{EncodeDbText(item.Title) + u',' + EncodeDbText(item.Creator) + QStringLiteral(",0,0")});

    ItemData got;
    got.ItemNo = item.ItemNo;
    // GetItem sets the page count itself, 0 for an item that is no stack, so the 5 put here must
    // not survive.
    got.PageCount = 5;
    ASSERT_TRUE(a.db.GetItem(got));
    EXPECT_EQ(got.ItemNo, item.ItemNo);
    EXPECT_EQ(got.Title, item.Title);
    EXPECT_EQ(got.Ext, item.Ext);
    EXPECT_EQ(got.ItemType, IT_PICTURE);
    EXPECT_EQ(got.ItemDateTime, item.ItemDateTime);
    EXPECT_EQ(got.FolderNo, folder);
    EXPECT_EQ(got.MotherItemNo, 0);
    EXPECT_EQ(got.PageNo, 0);
    EXPECT_EQ(got.Creator, item.Creator);
    EXPECT_EQ(got.Comment, item.Comment);
    EXPECT_EQ(got.PageCount, 0);
    EXPECT_EQ(got.ExtFlag, 0x80000001u);
    EXPECT_EQ(got.TebureLen, 1.5f);
    EXPECT_EQ(got.TebureAngle, 45.25f);
    EXPECT_EQ(got.PinbokeRadius, 2.75f);

    got.ItemNo = 999;
    EXPECT_FALSE(a.db.GetItem(got));
    EXPECT_EQ(a.db.m_strError, QStringLiteral("指定されたItemNo(999)が存在していません。"));
}

TEST_F(DbItems, GetGivesAStackItsPageCountAndStackPagesAreFoundByNumber)
{
    const qint32 folder = a.folder(QStringLiteral("f"));
    QList<qint32> pages;
    // The second title is handed to the fixture in stored form, and GetStackPage below must return
    // it decoded as "p'2". The stack row is set to show page 2.
    const qint32 stack
        = a.stack(folder, QStringLiteral("s"), {"p1", EncodeDbText(QStringLiteral("p'2")), "p3"}, 2, &pages);
    // A stack gets the number of its page rows, here 3, while a page itself gets 0.
    for (const auto& [number, count] : {std::pair{stack, 3}, std::pair{pages[0], 0}}) {
        ItemData got;
        got.ItemNo = number;
        ASSERT_TRUE(a.db.GetItem(got));
        EXPECT_EQ(got.PageCount, count) << number;
    }

    ItemData page;
    // Unlike GetItem, GetStackPage leaves PageCount as the caller had it, so 42 is expected back.
    page.PageCount = 42;
    ASSERT_TRUE(a.db.GetStackPage(stack, 2, page));
    EXPECT_EQ(page.ItemNo, pages[1]);
    EXPECT_EQ(page.Title, QStringLiteral("p'2"));
    EXPECT_EQ(page.PageCount, 42);
    EXPECT_FALSE(a.db.GetStackPage(stack, 4, page));
    EXPECT_EQ(a.db.m_strError, QStringLiteral("指定されたPage(4)が存在していません。"));
    // Number 0 is no stack: the top-level rows are not its pages, though the
    // stack row itself shows page 2.
    EXPECT_FALSE(a.db.GetStackPage(0, 2, page));
    // Pages are counted by the stack they belong to. Top-level rows hold 0 there, so 0 has to be
    // treated as no stack, or they would all be counted as its pages. A page has no pages of its
    // own.
    EXPECT_EQ(a.db.CountStackPages(stack), 3);
    EXPECT_EQ(a.db.CountStackPages(0), 0);
    EXPECT_EQ(a.db.CountStackPages(pages[0]), 0);
}

TEST_F(DbItems, UpdateWritesExactlyTheMaskedFields)
{
    const qint32 folder = a.folder(QStringLiteral("f"));
    ItemData original = record(folder, QStringLiteral("old"));
    ASSERT_TRUE(a.db.AddItem(original));
    // The position of each column in this list is what columnsChanged refers to: 0 is FolderNo, 3
    // is Title, 5 is Ext and 12 is PinbokeRadius. Adding or moving a column means renumbering the
    // cases.
    const QString columns
        = QStringLiteral("SELECT FolderNo, MotherItemNo, PageNo, Title, ItemType, Ext, ItemDateTime, "
                         "Creator, Comment, ExtFlag, TebureLen, TebureAngle, PinbokeRadius "
                         "FROM ItemMST WHERE ItemNo = ?");
    const QStringList originalRow = a.rows(columns, {original.ItemNo});

    // Every column listed above gets a value different from the original row, so a column written
    // without its mask bit shows up as a change.
    ItemData changed = record(folder + 1, QStringLiteral("new'"), QStringLiteral("png"));
    changed.ItemNo = original.ItemNo;
    changed.ItemType = IT_VIDEO;
    changed.ItemDateTime = COleDateTime(2001, 2, 3, 4, 5, 6);
    changed.MotherItemNo = 5;
    changed.PageNo = 6;
    changed.Creator = QStringLiteral("me");
    changed.Comment = QStringLiteral("c|c");
    changed.ExtFlag = 0;
    changed.TebureLen = 9.f;
    changed.TebureAngle = 8.f;
    changed.PinbokeRadius = 7.f;

    struct Case {
        unsigned mask;
        QList<int> columnsChanged; // indexes into the select list
    };
    // UPD_TITLE covers the title and the extension, and UPD_BLUR all three blur values. The last
    // mask holds bits that select no column: the call succeeds and the row stays the same.
    // FolderNo, MotherItemNo and PageNo appear in no case, so they must stay unchanged throughout.
    const Case cases[] = {
        {CdbDatabase::UPD_TITLE, {3, 5}},
        {CdbDatabase::UPD_TYPE, {4}},
        {CdbDatabase::UPD_DATE, {6}},
        {CdbDatabase::UPD_EXTFLAG, {9}},
        {CdbDatabase::UPD_CREATOR, {7}},
        {CdbDatabase::UPD_COMMENT, {8}},
        {CdbDatabase::UPD_BLUR, {10, 11, 12}},
        {0x800 | 0x20 | 0x40, {}},
    };
    // The restoring mask 0xFFFFFFEF is every bit except 0x10, the shown page, which UpdateItem
    // refuses for an item that is no stack. The restored row is checked first, so that no case
    // builds on the changes of the one before.
    for (const Case& c : cases) {
        // Back to the original values first.
        ASSERT_TRUE(a.db.UpdateItem(0xFFFFFFEFu, original));
        ASSERT_EQ(a.rows(columns, {original.ItemNo}), originalRow);
        ASSERT_TRUE(a.db.UpdateItem(c.mask, changed)) << c.mask;
        // The row comes as one text joined with commas. The pieces line up with the select list
        // only as long as no value in the test contains a comma.
        const QStringList now = a.rows(columns, {original.ItemNo}).value(0).split(u',');
        const QStringList before = originalRow.value(0).split(u',');
        // Compares both ways: a listed column must have changed, and a column not listed must not
        // have.
        for (int i = 0; i < before.size(); ++i)
            EXPECT_EQ(now[i] != before[i], c.columnsChanged.contains(i))
                << "mask " << c.mask << " column " << i;
    }
    // The cases only looked at the raw columns. This reads the three blur values back through
    // GetItem, each different, so that swapped columns would show.
    ASSERT_TRUE(a.db.UpdateItem(CdbDatabase::UPD_BLUR, changed));
    ItemData got;
    got.ItemNo = original.ItemNo;
    ASSERT_TRUE(a.db.GetItem(got));
    EXPECT_EQ(got.TebureLen, 9.f);
    EXPECT_EQ(got.TebureAngle, 8.f);
    EXPECT_EQ(got.PinbokeRadius, 7.f);
}

TEST_F(DbItems, TheShownPageChangesOnlyOnAStack)
{
    const qint32 folder = a.folder(QStringLiteral("f"));
    ItemData single = record(folder, QStringLiteral("single"));
    ASSERT_TRUE(a.db.AddItem(single));
    // The whole database as text, to show below that a refused update wrote nothing at all.
    const QStringList before = a.dump();

    ItemData change = single;
    change.PageNo = 2;
    change.Title = QStringLiteral("renamed");
    // Each mask holds the page bit 0x10, alone or with others. The refusal covers the whole call,
    // so the fields chosen by the other bits are not written either.
    for (unsigned mask : {0x10u, 0x11u, 0x311u}) {
        a.db.m_strError.clear();
        EXPECT_FALSE(a.db.UpdateItem(mask, change));
        EXPECT_EQ(a.db.m_strError, QStringLiteral("Stack以外のTypeのCurPageを変更しようとしています。"));
        EXPECT_EQ(a.dump(), before) << mask;
    }

    // Type and page together turn the row into a stack showing that page.
    change.ItemType = IT_STACK;
    // The mask 0x12 is the type (0x2) and the page (0x10). The type given in the same call counts,
    // so the row may take a page number although it was no stack before. The title stays "single",
    // since its bit is not set.
    ASSERT_TRUE(a.db.UpdateItem(0x12, change)) << qPrintable(a.db.m_strError);
    EXPECT_EQ(a.rows(QStringLiteral("SELECT ItemType, PageNo, Title FROM ItemMST WHERE ItemNo = ?"),
                  {single.ItemNo}),
        QStringList{"1,2,single"});

    // An update of a number without a row is an error, unlike a delete, which succeeds without
    // doing anything.
    change.ItemNo = 4242;
    EXPECT_FALSE(a.db.UpdateItem(0x1, change));
    EXPECT_EQ(a.db.m_strError, QStringLiteral("指定されたItemNo(4242)が存在していません。"));
}

TEST_F(DbItems, DeletingAnItemTakesItsPagesAndAllTheirSideRowsOrNothing)
{
    const qint32 folder = a.folder(QStringLiteral("f"));
    const qint32 other = a.item(folder, QStringLiteral("other"));
    QList<qint32> pages;
    const qint32 stack = a.stack(folder, QStringLiteral("s"), {"p1", "p2", "p3"}, 1, &pages);
    const qint32 single = a.item(folder, QStringLiteral("single"));
    // Rows in the side tables for every item, including "other", which shares the folder but must
    // keep its own.
    for (qint32 n : {other, stack, pages[0], pages[1], pages[2], single})
        a.sideRows(n);

    // Nothing changes when a statement fails.
    const QStringList before = a.dump();
    // The condition limits the failure to page rows, since a stack's own row has MotherItemNo 0.
    // The stack, its pages and their side rows must all be there again afterwards.
    a.failWhen(QStringLiteral("DELETE ON ItemMST"), QStringLiteral("OLD.MotherItemNo <> 0"));
    EXPECT_FALSE(a.db.DeleteItem(stack));
    EXPECT_TRUE(a.db.m_strError.contains(QStringLiteral("injected failure")));
    EXPECT_EQ(a.dump(), before);
    // Without this the delete of the same stack below would run into the trigger again.
    a.exec(QStringLiteral("DROP TRIGGER injected_1"));

    ASSERT_TRUE(a.db.DeleteItem(stack)) << qPrintable(a.db.m_strError);
    ASSERT_TRUE(a.db.DeleteItem(single));
    for (qint32 n : {stack, pages[0], pages[1], pages[2], single}) {
        EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM ItemMST WHERE ItemNo = ?"), {n}), 0) << n;
        EXPECT_EQ(a.sideCounts(n), QStringLiteral("0,0,0,0")) << n;
    }
    // One row in three of the side tables and two in the fourth is what sideRows adds for an item,
    // so nothing of "other" was lost.
    EXPECT_EQ(a.sideCounts(other), QStringLiteral("1,1,1,2"));

    // A number without a row, 0 among them, deletes nothing: 0 is no stack
    // whose pages would be every top-level item.
    const QStringList after = a.dump();
    EXPECT_TRUE(a.db.DeleteItem(0));
    EXPECT_TRUE(a.db.DeleteItem(-1));
    EXPECT_TRUE(a.db.DeleteItem(9999));
    // All three calls returned true, so only the dump can show that no row went with them.
    EXPECT_EQ(a.dump(), after);
}

TEST_F(DbItems, TheItemCursorWalksFolderTopLevelFlaggedAndPageRows)
{
    const qint32 folder = a.folder(QStringLiteral("f"));
    const qint32 elsewhere = a.folder(QStringLiteral("g"));
    a.item(folder, QStringLiteral("a"));
    const qint32 stack = a.stack(folder, QStringLiteral("s"), {"p3", "p2", "p1"});
    // Turns the page numbers 1, 2, 3 into 3, 2, 1, so "p1" is page 1 although it was added last. A
    // walk in the order of adding would then differ from one in page order.
    a.exec(QStringLiteral("UPDATE ItemMST SET PageNo = 4 - PageNo WHERE MotherItemNo = ?"), {stack});
    a.item(elsewhere, QStringLiteral("e"));
    // The two flagged items are in different folders, because the flagged walk is not tied to a
    // folder.
    a.exec(QStringLiteral("UPDATE ItemMST SET ExtFlag = 1 WHERE Title IN ('a', 'e')"));

    struct Case {
        std::function<bool()> first;
        QStringList expected;
        bool ordered; // the statement asks for an order
    };
    // The folder walk includes the pages of a stack and the top-level walk leaves them out. Stack
    // pages come in page order. FirstStackPage(0) opens a proper walk that has no rows, and does
    // not deliver the top-level items.
    const Case cases[] = {
        {[&] { return a.db.FirstFolderItem(folder); }, {"a:0", "s:3", "p3:0", "p2:0", "p1:0"}, false},
        {[&] { return a.db.FirstFolderTopItem(folder); }, {"a:0", "s:3"}, false},
        {[&] { return a.db.FirstFlaggedItem(); }, {"a:0", "e:0"}, false},
        {[&] { return a.db.FirstStackPage(stack); }, {"p1:0", "p2:0", "p3:0"}, true},
        {[&] { return a.db.FirstStackPage(0); }, {}, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.first()) << qPrintable(a.db.m_strError);
        QStringList got = walk(a.db);
        QStringList expected = c.expected;
        // Where the statement asks for no order, both lists are sorted, so that the test does not
        // depend on the order the engine happens to use.
        if (!c.ordered) {
            got.sort();
            expected.sort();
        }
        EXPECT_EQ(got, expected);
    }

    // One walk at a time; the end row repeats until EndItem.
    ASSERT_TRUE(a.db.FirstFolderTopItem(folder));
    // Here the item cursor differs from the folder cursor, which restarts. The refused First must
    // also leave the open walk intact: the two rows read next are those of FirstFolderTopItem.
    EXPECT_FALSE(a.db.FirstFolderItem(folder));
    EXPECT_EQ(a.db.m_strError, kDbErrFirstAlreadyRun);
    ItemData item;
    bool end = false;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(a.db.NextItem(item, end) && !end);
    for (int i = 0; i < 2; ++i) {
        // As with folders, a number left in the record must be replaced by -1 on the end row.
        item.ItemNo = 5;
        ASSERT_TRUE(a.db.NextItem(item, end));
        EXPECT_TRUE(end);
        EXPECT_EQ(item.ItemNo, -1);
    }
    ASSERT_TRUE(a.db.EndItem());
    // Both calls below fail with the same text, so it is cleared before each to show that each one
    // sets it.
    a.db.m_strError.clear();
    EXPECT_FALSE(a.db.EndItem());
    EXPECT_EQ(a.db.m_strError, kDbErrFirstNotRun);
    a.db.m_strError.clear();
    EXPECT_FALSE(a.db.NextItem(item, end));
    EXPECT_EQ(a.db.m_strError, kDbErrFirstNotRun);
}

TEST_F(DbItems, CountsLeaveStacksOutWhateverTheFilter)
{
    const qint32 folder = a.folder(QStringLiteral("f"));
    const qint32 other = a.folder(QStringLiteral("g"));
    // The extensions differ in case from those in the filter below, which must find them all the
    // same.
    const qint32 x = a.item(folder, QStringLiteral("x"), IT_PICTURE, 0, 0, QStringLiteral("JPG"));
    const qint32 y = a.item(folder, QStringLiteral("y"), IT_VIDEO, 0, 0, QStringLiteral("mp4"));
    // A stack carrying an extension and a creator, so that a filter that let
    // stacks in would count it.
    const qint32 stack = a.stack(folder, QStringLiteral("s"), {"p1", "p2", "p3"});
    a.exec(QStringLiteral("UPDATE ItemMST SET Ext = 'png', Creator = ? WHERE ItemNo = ?"),
        {EncodeDbText(QStringLiteral("o'neil")), stack});
    // Pages are counted like single items, so they get an extension that the filter does not list.
    // Otherwise they would add to the result of the extension case.
    a.exec(QStringLiteral("UPDATE ItemMST SET Ext = 'tif' WHERE MotherItemNo = ?"), {stack});
    const qint32 z = a.item(other, QStringLiteral("z"), IT_PICTURE, 0, 0, QStringLiteral("png"));
    // Stored as "O'Neil" while the filter asks for "o'neil", so the creator is compared without
    // regard to case and after both are in stored form.
    a.exec(QStringLiteral("UPDATE ItemMST SET Creator = ? WHERE ItemNo IN (?, ?)"),
        {EncodeDbText(QStringLiteral("O'Neil")), x, z});
    // Dates are stored as a number of days with the time as a fraction. x gets 45292.0, y one
    // second before midnight about 45292.99999, and z 45293.0, which is just past the range used
    // below.
    a.exec(QStringLiteral("UPDATE ItemMST SET ItemDateTime = ? WHERE ItemNo = ?"),
        {COleDateTime(2024, 1, 1, 0, 0, 0).m_dt, x});
    a.exec(QStringLiteral("UPDATE ItemMST SET ItemDateTime = ? WHERE ItemNo = ?"),
        {COleDateTime(2024, 1, 1, 23, 59, 59).m_dt, y});
    a.exec(QStringLiteral("UPDATE ItemMST SET ItemDateTime = ? WHERE ItemNo = ?"),
        {COleDateTime(2024, 1, 2, 0, 0, 0).m_dt, z});

    int count = -1;
    // Five are x, y and the three pages. The stack row itself is not counted, so the result is the
    // number of pictures and videos, not of rows.
    ASSERT_TRUE(a.db.CountFolderItems(folder, count));
    EXPECT_EQ(count, 5);
    ASSERT_TRUE(a.db.CountFolderItems(other, count));
    EXPECT_EQ(count, 1);

    ItemFilterData types;
    types.mode = ItemFilterData::Types;
    // IT_STACK is asked for on purpose. Even then the stack is left out, and only the video y
    // remains.
    types.types = {IT_VIDEO, IT_STACK, IT_PDF};
    ItemFilterData exts;
    exts.mode = ItemFilterData::Extensions;
    exts.extensions = {QStringLiteral("jpg"), QStringLiteral("PNG")};
    ItemFilterData creator;
    creator.mode = ItemFilterData::Creator;
    creator.creator = QStringLiteral("o'neil");
    ItemFilterData day;
    day.mode = ItemFilterData::DateRange;
    day.from = COleDateTime(2024, 1, 1, 0, 0, 0);
    day.to = COleDateTime(2024, 1, 1, 23, 59, 59);
    // Starts as a copy of a filter that finds two items, so the 0 expected below shows that
    // ResetItemFilter really switched it off.
    ItemFilterData none = day;
    ResetItemFilter(&none);

    struct Case {
        const char* name;
        ItemFilterData filter;
        int expected;
    };
    const Case cases[] = {
        {"types", types, 1}, // the video; never the stack
        {"extensions", exts, 2}, // JPG and png, whatever the case
        {"creator", creator, 2}, // x and z; the stack is left out
        {"one day", day, 2}, // both ends of the range count
        {"no filter", none, 0},
    };
    for (const Case& c : cases) {
        // Set to a value no count can have, so that a call that returns true without writing the
        // count is noticed, above all where 0 is expected.
        count = -1;
        ASSERT_TRUE(a.db.CountFilterItems(c.filter, count)) << c.name << qPrintable(a.db.m_strError);
        EXPECT_EQ(count, c.expected) << c.name;
    }

    // A mode it does not know fails and leaves the last text alone; an empty
    // list fails with the engine's text.
    ItemFilterData bad;
    // A mode outside the known ones is turned down before any statement runs, so the engine has no
    // text to give and the earlier one stays.
    bad.mode = 5;
    a.db.m_strError = QStringLiteral("earlier");
    EXPECT_FALSE(a.db.CountFilterItems(bad, count));
    EXPECT_EQ(a.db.m_strError, QStringLiteral("earlier"));
    for (int mode : {ItemFilterData::Types, ItemFilterData::Extensions}) {
        ItemFilterData empty;
        empty.mode = mode;
        a.db.m_strError.clear();
        EXPECT_FALSE(a.db.CountFilterItems(empty, count)) << mode;
        EXPECT_FALSE(a.db.m_strError.isEmpty());
    }
}

TEST_F(DbItems, FindingByNameMatchesFileNamesExactlyAndStacksByTitle)
{
    const qint32 folder = a.folder(QStringLiteral("f"));
    const qint32 other = a.folder(QStringLiteral("g"));
    // This and the next item differ only by case, in title and extension alike, so an exact match
    // must tell them apart.
    const qint32 photo = a.item(folder, QStringLiteral("Photo"), IT_PICTURE, 0, 0, QStringLiteral("JPG"));
    const qint32 lower = a.item(folder, QStringLiteral("photo"), IT_PICTURE, 0, 0, QStringLiteral("jpg"));
    a.item(other, QStringLiteral("elsewhere"), IT_PICTURE, 0, 0, QStringLiteral("jpg"));
    a.item(folder, QStringLiteral("jpeg"), IT_PICTURE, 0, 0, QStringLiteral("JPEG"));
    // The fixture gets the title in stored form, while the lookup below passes the display form.
    // It is found only if FindItemByName encodes the title before comparing.
    const qint32 quoted
        = a.item(folder, EncodeDbText(QStringLiteral("it's|here")), IT_PICTURE, 0, 0, QStringLiteral("jpg"));
    QList<qint32> pages;
    const qint32 stack = a.stack(folder, QStringLiteral("Scan"), {"page"}, 1, &pages);

    struct Case {
        qint32 folder;
        QString title;
        QString ext;
        int expected; // 0: not found
    };
    // Title, extension and folder must all match exactly: "PHOTO" finds neither photo, "JPG" does
    // not find "JPEG", and an item in the other folder is not found. A page counts as a file and
    // is found by its own name, but its stack is not.
    const Case byName[] = {
        {folder, QStringLiteral("Photo"), QStringLiteral("JPG"), photo},
        {folder, QStringLiteral("photo"), QStringLiteral("jpg"), lower},
        {folder, QStringLiteral("PHOTO"), QStringLiteral("jpg"), 0},
        {folder, QStringLiteral("jpeg"), QStringLiteral("JPG"), 0},
        {folder, QStringLiteral("elsewhere"), QStringLiteral("jpg"), 0},
        {folder, QStringLiteral("it's|here"), QStringLiteral("jpg"), quoted},
        {folder, QStringLiteral("page"), QStringLiteral("jpg"), pages[0]},
        {folder, QStringLiteral("Scan"), QString(), 0}, // stacks are no files
    };
    for (const Case& c : byName) {
        // Both are set to values that are wrong for a missing item, so the call must write them
        // itself. Finding nothing is no error: it returns true with found false and number 0.
        bool found = true;
        int number = -1;
        ASSERT_TRUE(a.db.FindItemByName(c.folder, c.title, c.ext, found, number));
        EXPECT_EQ(found, c.expected != 0) << qPrintable(c.title + u'.' + c.ext);
        EXPECT_EQ(number, c.expected) << qPrintable(c.title + u'.' + c.ext);
    }

    // Titles of stacks are compared without regard to case, unlike file names, so "sCAN" finds
    // "Scan". The folder still counts, and a single item with the right title is passed over.
    const Case byTitle[] = {
        {folder, QStringLiteral("Scan"), {}, stack}, {folder, QStringLiteral("sCAN"), {}, stack},
        {other, QStringLiteral("Scan"), {}, 0},
        {folder, QStringLiteral("Photo"), {}, 0}, // single items are no stacks
    };
    for (const Case& c : byTitle) {
        bool found = true;
        int number = -1;
        ASSERT_TRUE(a.db.FindItemByTitle(c.folder, c.title, found, number));
        EXPECT_EQ(found, c.expected != 0) << qPrintable(c.title);
        EXPECT_EQ(number, c.expected) << qPrintable(c.title);
    }
}
