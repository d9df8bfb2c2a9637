// The item list views: entries of a folder, of the search result, of a stack and
// of a filter, read row by row with stacks merged in from their pages.
#include "platform/dao/daorecordset.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbviewrows.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/system/userfolders.h"
#include "support/albumtestbase.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QPoint>
#include <QSize>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fills the item, thumbnail and position tables by hand, opens a list view and checks the rows
// that come out. Writing the rows directly lets a test set up states such as a stack that points
// at a page it lacks. A test opens a view with one of the First...View methods; readView then
// fetches rows with NextViewItem until the end flag is set and closes the view with EndView. A
// view still open makes the next opener fail, so the order open, read, end has to be kept. The
// last test also calls the reads of a single stack page or size directly.
class ListViews : public AlbumDbTest
{
protected:
    // Rows as the item and thumbnail tables keep them (texts in stored form).
    void item(qint32 no, qint32 folder, qint32 mother, qint32 page, const QString& title, qint32 type,
        const QString& ext = QStringLiteral("jpg"), double date = 40000.0, const QString& creator = QString())
    {
        // Mother 0 makes a top-level entry, another value a page of that stack with page as its
        // place there. On a stack's own row, page is the number of the page it shows. Texts go in
        // encoded because the views decode what they read: "it's|page" must come back unchanged.
        m_db.Execute(
            QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, "
                           "Ext, ItemDateTime, Creator) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            DaoParams{no, folder, mother, page, EncodeDbText(title), type, EncodeDbText(ext), date,
                EncodeDbText(creator)});
    }
    void thumb(qint32 no, qint32 cx, qint32 cy)
    {
        m_db.Execute(QStringLiteral("INSERT INTO ThumbMST VALUES (?, 41000.5, ?, ?, X'89504E47')"),
            DaoParams{no, cx, cy});
    }

    struct Row {
        ItemData item;
        ThumbData thumb;
        bool hasThumb = false;
        ThumbPosData pos;
        bool hasPos = false;
        ItemData page;
        ThumbData pageThumb;
        bool hasPageThumb = false;
        bool atEnd = false;
    };
    // Every row of the opened view up to its end; the shown-page outputs of each
    // row start from a marker, so that a row that leaves them alone shows it.
    std::vector<Row> readView()
    {
        std::vector<Row> rows;
        // The bound of 100 keeps a view that never reports its end from hanging the test. A failed
        // NextViewItem is recorded but does not leave the loop. A test has to list fewer than 100
        // rows, or the end is not reached.
        for (int guard = 0; guard < 100; ++guard) {
            Row r;
            // -77 is no item number in these tests, and the flag starts as true because false is
            // what a page without a thumbnail would give. Outputs that a row does not write are
            // recognised by these values.
            r.page.ItemNo = -77;
            r.pageThumb.ItemNo = -77;
            r.hasPageThumb = true;
            EXPECT_TRUE(m_db.NextViewItem(
                r.item, r.thumb, r.hasThumb, r.pos, r.hasPos, r.page, r.pageThumb, r.hasPageThumb, r.atEnd))
                << qPrintable(m_db.m_strError);
            if (r.atEnd) {
                EXPECT_EQ(r.item.ItemNo, 0);
                break;
            }
            rows.push_back(r);
        }
        EXPECT_TRUE(m_db.EndView()) << qPrintable(m_db.m_strError);
        return rows;
    }
    static QList<qint32> numbers(const std::vector<Row>& rows)
    {
        QList<qint32> out;
        for (const Row& r : rows)
            out << r.item.ItemNo;
        return out;
    }
};

} // namespace

// Entries 5 to 9 are inserted out of order and mixed with pages, and must be listed by item number
// without the pages. Each stands for one kind: single item, stack without pages, full stack, stack
// whose shown page is missing, and item without thumbnail or position.
TEST_F(ListViews, FolderViewMergesStacksWithTheirShownPageAndSize)
{
    item(5, 1, 0, 0, QStringLiteral("single"), IT_PICTURE);
    thumb(5, 100, 80);
    m_db.Execute(QStringLiteral("INSERT INTO ThumbPos VALUES (5, 3, 4)"));
    item(6, 1, 0, 1, QStringLiteral("empty stack"), IT_STACK, QString());
    item(7, 1, 0, 2, QStringLiteral("stack"), IT_STACK, QString());
    thumb(7, 9, 9); // a stack's own row, which the list does not show
    item(10, 1, 7, 1, QStringLiteral("p1"), IT_PICTURE);
    item(11, 1, 7, 2, QStringLiteral("it's|page"), IT_PICTURE);
    item(12, 1, 7, 3, QStringLiteral("p3"), IT_PICTURE);
    // The stack's size is the largest width and the largest height among its pages, taken
    // separately: 50x60 and 120x40 give 120x60, a size no page has. The stack's own 9x9 row does
    // not enter it.
    thumb(10, 50, 60);
    thumb(11, 120, 40);
    item(8, 1, 0, 5, QStringLiteral("points nowhere"), IT_STACK, QString()); // shows page 5 of 2
    item(13, 1, 8, 1, QStringLiteral("q1"), IT_PICTURE);
    item(14, 1, 8, 2, QStringLiteral("q2"), IT_PICTURE);
    item(9, 1, 0, 0, QStringLiteral("no rows"), IT_PICTURE);
    // A stack of another folder with a page in this one: its rows in the page
    // and size cursors come before every entry and are passed over.
    item(3, 2, 0, 1, QStringLiteral("elsewhere"), IT_STACK, QString());
    item(16, 1, 3, 1, QStringLiteral("r1"), IT_PICTURE);
    // 500x500 is larger than the other sizes here, so it would show at once if this page were
    // counted for an entry of folder 1.
    thumb(16, 500, 500);

    ASSERT_TRUE(m_db.FirstFolderView(1)) << qPrintable(m_db.m_strError);
    const std::vector<Row> rows = readView();
    ASSERT_EQ(numbers(rows), (QList<qint32>{5, 6, 7, 8, 9}));

    const Row& single = rows[0];
    EXPECT_TRUE(single.hasThumb);
    EXPECT_EQ(single.thumb.ItemNo, 5);
    EXPECT_EQ(single.thumb.ThumbSizeX, 100);
    EXPECT_EQ(single.thumb.ThumbSizeY, 80);
    EXPECT_TRUE(single.thumb.ThumbData.isEmpty()) << "the list never carries the picture bytes";
    EXPECT_TRUE(single.hasPos);
    EXPECT_EQ(single.pos.ItemNo, 5);
    EXPECT_EQ(single.pos.ThumbPosX, 3);
    EXPECT_EQ(single.pos.ThumbPosY, 4);
    EXPECT_EQ(single.page.ItemNo, -77) << "no shown page for a single item";

    const Row& empty = rows[1];
    EXPECT_EQ(empty.item.PageCount, 0);
    // A stack with no pages keeps the header number -1, while stack 8 below, which has pages but
    // no thumbnails, gets its own number with the size 0x0.
    EXPECT_EQ(empty.thumb.ItemNo, -1);
    EXPECT_EQ(empty.thumb.ThumbSizeX, 0);
    EXPECT_EQ(empty.thumb.ThumbSizeY, 0);
    EXPECT_EQ(empty.page.ItemNo, -77);
    EXPECT_TRUE(empty.hasPageThumb);

    const Row& stack = rows[2];
    EXPECT_EQ(stack.item.PageCount, 3);
    EXPECT_EQ(stack.thumb.ItemNo, 7);
    EXPECT_EQ(stack.thumb.ThumbSizeX, 120);
    EXPECT_EQ(stack.thumb.ThumbSizeY, 60);
    EXPECT_EQ(stack.page.ItemNo, 11);
    EXPECT_EQ(stack.page.Title, QStringLiteral("it's|page"));
    EXPECT_TRUE(stack.hasPageThumb);
    EXPECT_EQ(stack.pageThumb.ItemNo, 11);
    EXPECT_EQ(stack.pageThumb.ThumbSizeX, 120);
    EXPECT_EQ(stack.pageThumb.ThumbSizeY, 40);

    const Row& astray = rows[3];
    EXPECT_EQ(astray.item.PageCount, 2);
    EXPECT_EQ(astray.thumb.ItemNo, 8) << "the stack's size comes from the size cursor";
    EXPECT_FALSE(astray.hasThumb) << "the flag tells whether the stack has a row of its own";
    EXPECT_EQ(astray.thumb.ThumbSizeX, 0);
    EXPECT_EQ(astray.page.ItemNo, -77) << "a current page that is not there leaves the outputs alone";
    EXPECT_TRUE(astray.hasPageThumb);

    const Row& bare = rows[4];
    EXPECT_FALSE(bare.hasThumb);
    EXPECT_EQ(bare.thumb.ItemNo, -1);
    EXPECT_FALSE(bare.hasPos);
    EXPECT_EQ(bare.item.Title, QStringLiteral("no rows"));
}

// Lists folder 1 twice, without and with the picture bytes, and compares the rows field by field.
// The second argument of FirstFolderView may add ThumbData but must not change the entries, their
// order, sizes, positions or shown pages.
TEST_F(ListViews, FolderViewWithThumbnailBytesIsTheSameListWithTheBytes)
{
    item(5, 1, 0, 0, QStringLiteral("single"), IT_PICTURE);
    thumb(5, 100, 80);
    // Two position rows for one item: the first one counts, as a lookup finds it.
    m_db.Execute(QStringLiteral("INSERT INTO ThumbPos VALUES (5, 3, 4)"));
    m_db.Execute(QStringLiteral("INSERT INTO ThumbPos VALUES (5, 7, 8)"));
    item(7, 1, 0, 2, QStringLiteral("stack"), IT_STACK, QString());
    item(10, 1, 7, 1, QStringLiteral("p1"), IT_PICTURE);
    item(11, 1, 7, 2, QStringLiteral("p2"), IT_PICTURE);
    thumb(11, 120, 40);
    // A stack whose shown page lies in another folder: read member by member.
    item(20, 1, 0, 1, QStringLiteral("away"), IT_STACK, QString());
    item(23, 2, 20, 1, QStringLiteral("a1"), IT_PICTURE);
    thumb(23, 30, 70);
    item(9, 1, 0, 0, QStringLiteral("no rows"), IT_PICTURE);

    ASSERT_TRUE(m_db.FirstFolderView(1)) << qPrintable(m_db.m_strError);
    const std::vector<Row> plain = readView();
    ASSERT_TRUE(m_db.FirstFolderView(1, true)) << qPrintable(m_db.m_strError);
    const std::vector<Row> full = readView();
    ASSERT_EQ(numbers(full), (QList<qint32>{5, 7, 9, 20}));
    ASSERT_EQ(numbers(plain), numbers(full));
    // The hex escape ends after 89 because P is no hexadecimal digit, so the literal holds exactly
    // the four bytes that thumb stores.
    const QByteArray bytes("\x89PNG", 4);
    for (size_t i = 0; i < full.size(); ++i) {
        const Row& a = plain[i];
        const Row& b = full[i];
        SCOPED_TRACE(b.item.ItemNo);
        EXPECT_EQ(a.item.Title, b.item.Title);
        EXPECT_EQ(a.item.PageCount, b.item.PageCount);
        EXPECT_EQ(a.hasThumb, b.hasThumb);
        EXPECT_EQ(a.thumb.ItemNo, b.thumb.ItemNo);
        EXPECT_EQ(
            QSize(a.thumb.ThumbSizeX, a.thumb.ThumbSizeY), QSize(b.thumb.ThumbSizeX, b.thumb.ThumbSizeY));
        EXPECT_EQ(a.hasPos, b.hasPos);
        EXPECT_EQ(QPoint(a.pos.ThumbPosX, a.pos.ThumbPosY), QPoint(b.pos.ThumbPosX, b.pos.ThumbPosY));
        EXPECT_EQ(a.page.ItemNo, b.page.ItemNo);
        EXPECT_EQ(a.hasPageThumb, b.hasPageThumb);
        EXPECT_TRUE(a.thumb.ThumbData.isEmpty());
        EXPECT_TRUE(a.pageThumb.ThumbData.isEmpty());
    }
    EXPECT_EQ(full[0].thumb.ThumbData, bytes);
    EXPECT_EQ(QPoint(full[0].pos.ThumbPosX, full[0].pos.ThumbPosY), QPoint(3, 4));
    EXPECT_EQ(full[1].page.ItemNo, 11);
    EXPECT_EQ(full[1].pageThumb.ThumbData, bytes);
    EXPECT_TRUE(full[2].thumb.ThumbData.isEmpty());
    EXPECT_FALSE(full[2].hasPos);
    // Page 23 is not among the rows of folder 1, so the read through the stack has to honour the
    // request for bytes as well.
    EXPECT_EQ(full[3].page.ItemNo, 23);
    EXPECT_EQ(full[3].pageThumb.ThumbData, bytes);
}

// Closing the album in mid-listing skips EndView, so a setting of the listing with bytes could
// outlive it. The search, stack and folder views opened afterwards without bytes must not carry
// any.
TEST_F(ListViews, AViewWithoutTheBytesFollowsOneWithThemThatTheAlbumsCloseEnded)
{
    item(5, 1, 0, 0, QStringLiteral("single"), IT_PICTURE);
    thumb(5, 100, 80);
    item(7, 1, 0, 1, QStringLiteral("stack"), IT_STACK, QString());
    item(10, 1, 7, 1, QStringLiteral("p1"), IT_PICTURE);
    thumb(10, 50, 60);

    // The album closes in the middle of a listing that reads the bytes, as a
    // damage met there closes it, and is opened again.
    ASSERT_TRUE(m_db.FirstFolderView(1, true)) << qPrintable(m_db.m_strError);
    // One row is read and the view is left open on purpose, so that CloseDatabase meets it
    // unfinished.
    Row first;
    ASSERT_TRUE(m_db.NextViewItem(first.item, first.thumb, first.hasThumb, first.pos, first.hasPos,
        first.page, first.pageThumb, first.hasPageThumb, first.atEnd));
    EXPECT_EQ(first.thumb.ThumbData, QByteArray("\x89PNG", 4));
    ASSERT_TRUE(m_db.CloseDatabase()) << qPrintable(m_db.m_strError);
    ASSERT_TRUE(m_db.OpenDatabase(
        QStringLiteral("host:user"), LocalDBPath(QStringLiteral("Local001.mdb")), m_albumPath, false))
        << qPrintable(m_db.m_strError);
    ASSERT_TRUE(m_db.AddSearchHit(5));

    // Each of them reads its rows, and none brings bytes it was not asked for.
    struct Case {
        const char* name;
        std::function<bool()> first;
        QList<qint32> numbers;
    };
    // The openers are wrapped in lambdas so that each runs inside the loop, after readView has
    // ended the view before it. Opened together, the second would be refused.
    const Case cases[] = {
        {"search", [&] { return m_db.FirstSearchView(); }, {5}},
        {"stack", [&] { return m_db.FirstStackView(7); }, {10}},
        {"folder", [&] { return m_db.FirstFolderView(1); }, {5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.first()) << qPrintable(m_db.m_strError);
        const std::vector<Row> rows = readView();
        EXPECT_EQ(numbers(rows), c.numbers);
        for (const Row& r : rows) {
            EXPECT_TRUE(r.thumb.ThumbData.isEmpty());
            EXPECT_TRUE(r.pageThumb.ThumbData.isEmpty());
        }
    }
}

// Pages 22 and 23 belong to stack 20 but lie in folder 2. The row must still report two pages, the
// shown page 23 and the size 30x70, which is that of page 23 alone because page 22 has no
// thumbnail.
TEST_F(ListViews, StackWhosePagesLieElsewhereIsReadMemberByMember)
{
    // Pages left in another folder have no row in the folder's page and size
    // cursors: the stack's row is completed by the per-stack reads.
    item(20, 1, 0, 2, QStringLiteral("stack"), IT_STACK, QString());
    item(22, 2, 20, 1, QStringLiteral("x"), IT_PICTURE);
    item(23, 2, 20, 2, QStringLiteral("o'k"), IT_PICTURE);
    thumb(23, 30, 70);

    ASSERT_TRUE(m_db.FirstFolderView(1));
    const std::vector<Row> rows = readView();
    ASSERT_EQ(numbers(rows), QList<qint32>{20});
    EXPECT_EQ(rows[0].item.PageCount, 2);
    // In the first test a stack sized from the folder's cursors carries its own number here. This
    // one has a size and still -1, so the number does not tell whether a size is known.
    EXPECT_EQ(rows[0].thumb.ItemNo, -1) << "the header keeps the number it was read with";
    EXPECT_EQ(rows[0].thumb.ThumbSizeX, 30);
    EXPECT_EQ(rows[0].thumb.ThumbSizeY, 70);
    EXPECT_EQ(rows[0].page.ItemNo, 23);
    EXPECT_EQ(rows[0].page.Title, QStringLiteral("o'k"));
    EXPECT_TRUE(rows[0].hasPageThumb);
    EXPECT_EQ(rows[0].pageThumb.ThumbSizeY, 70);
}

// Checks the order the calls must keep: NextViewItem and EndView need an open view, and a folder,
// search or stack view is refused while one is open.
TEST_F(ListViews, CursorRulesAndEmptyFolder)
{
    const QString before = QStringLiteral("earlier");
    Row r;
    m_db.m_strError = before;
    EXPECT_FALSE(m_db.NextViewItem(
        r.item, r.thumb, r.hasThumb, r.pos, r.hasPos, r.page, r.pageThumb, r.hasPageThumb, r.atEnd));
    EXPECT_EQ(m_db.m_strError, kDbErrFirstNotRun);
    m_db.m_strError = before;
    EXPECT_FALSE(m_db.EndView());
    EXPECT_EQ(m_db.m_strError, kDbErrFirstNotRun);

    // Folder 42 has no items, yet opening it succeeds: an empty list is reported by the end flag,
    // not by a failure.
    ASSERT_TRUE(m_db.FirstFolderView(42));
    EXPECT_FALSE(m_db.FirstFolderView(42));
    EXPECT_EQ(m_db.m_strError, kDbErrFirstAlreadyRun);
    EXPECT_FALSE(m_db.FirstSearchView());
    EXPECT_FALSE(m_db.FirstStackView(1));

    // The end row repeats until the view is ended.
    for (int i = 0; i < 2; ++i) {
        r.item.ItemNo = 99;
        ASSERT_TRUE(m_db.NextViewItem(
            r.item, r.thumb, r.hasThumb, r.pos, r.hasPos, r.page, r.pageThumb, r.hasPageThumb, r.atEnd));
        EXPECT_TRUE(r.atEnd);
        EXPECT_EQ(r.item.ItemNo, 0);
    }
    EXPECT_TRUE(m_db.EndView());
    EXPECT_TRUE(m_db.FirstFolderView(42));
    EXPECT_TRUE(m_db.EndView());
}

// Hits are added for 5, 10 and 11, not for stack 7, whose pages 10 and 11 are. The list shows 5
// and 7: the two page hits become one row for their stack, with both pages counted, the width 70
// of page 11 and page 10 as the shown page.
TEST_F(ListViews, SearchViewShowsEachHitStackOnceAndNoPage)
{
    item(5, 1, 0, 0, QStringLiteral("hit"), IT_PICTURE);
    item(6, 1, 0, 0, QStringLiteral("no hit"), IT_PICTURE);
    item(7, 2, 0, 1, QStringLiteral("stack"), IT_STACK, QString());
    item(10, 2, 7, 1, QStringLiteral("p1"), IT_PICTURE);
    item(11, 2, 7, 2, QStringLiteral("p2"), IT_PICTURE);
    thumb(11, 70, 20);
    for (qint32 hit : {5, 10, 11})
        ASSERT_TRUE(m_db.AddSearchHit(hit));
    ASSERT_TRUE(m_db.AddStackRelativesToHits());

    ASSERT_TRUE(m_db.FirstSearchView()) << qPrintable(m_db.m_strError);
    const std::vector<Row> rows = readView();
    ASSERT_EQ(numbers(rows), (QList<qint32>{5, 7}));
    EXPECT_EQ(rows[1].item.PageCount, 2);
    EXPECT_EQ(rows[1].thumb.ThumbSizeX, 70);
    EXPECT_EQ(rows[1].page.ItemNo, 10);
}

// Unlike the folder view, a filter lists page 4 as an entry of its own and leaves stack 3 out,
// even where the stack's type, extension, creator or date matches. It also reaches across folders,
// as item 2 in folder 2 shows.
TEST_F(ListViews, FilterViewCases)
{
    item(1, 1, 0, 0, QStringLiteral("a"), IT_PICTURE, QStringLiteral("jpg"),
        COleDateTime(2024, 5, 1, 0, 0, 0).m_dt, QStringLiteral("O'Neil"));
    // This is the last second the whole-day range takes in; item 4 at the following midnight and
    // item 5 one second before the day lie just outside.
    item(2, 2, 0, 0, QStringLiteral("b"), IT_VIDEO, QStringLiteral("mp4"),
        COleDateTime(2024, 5, 1, 23, 59, 59).m_dt);
    item(3, 1, 0, 1, QStringLiteral("stack"), IT_STACK, QStringLiteral("jpg"),
        COleDateTime(2024, 5, 1, 12, 0, 0).m_dt, QStringLiteral("O'Neil"));
    item(4, 1, 3, 1, QStringLiteral("page"), IT_PICTURE, QStringLiteral("png"),
        COleDateTime(2024, 5, 2, 0, 0, 0).m_dt);
    item(5, 1, 0, 0, QStringLiteral("c"), IT_TEXT, QStringLiteral("txt"),
        COleDateTime(2024, 4, 30, 23, 59, 59).m_dt);

    auto filter = [](int mode) {
        ItemFilterData f;
        f.mode = mode;
        return f;
    };
    auto withTypes = [&](QList<quint32> types) {
        ItemFilterData f = filter(ItemFilterData::Types);
        f.types = types;
        return f;
    };
    auto withExts = [&](QStringList exts) {
        ItemFilterData f = filter(ItemFilterData::Extensions);
        f.extensions = exts;
        return f;
    };
    auto withDates = [&](COleDateTime from, COleDateTime to) {
        ItemFilterData f = filter(ItemFilterData::DateRange);
        f.from = from;
        f.to = to;
        return f;
    };
    ItemFilterData byCreator = filter(ItemFilterData::Creator);
    byCreator.creator = QStringLiteral("o'neil");
    ItemFilterData reset;
    ResetItemFilter(&reset);
    reset.mode = ItemFilterData::DateRange;

    // The member opens tells whether FirstFilterView accepts the filter. The refused ones have no
    // known mode or an empty list; a reversed or unset date range is accepted and matches nothing.
    struct Case {
        const char* name;
        ItemFilterData filter;
        bool opens;
        QList<qint32> items;
    };
    const Case cases[] = {
        {"mode 0", filter(ItemFilterData::None), false, {}},
        {"unknown mode", filter(5), false, {}},
        {"empty type list", withTypes({}), false, {}},
        {"empty extension list", withExts({}), false, {}},
        {"types", withTypes({IT_PICTURE, IT_TEXT}), true, {1, 4, 5}},
        {"the stack type selects no stack", withTypes({IT_TEXT, IT_STACK}), true, {5}},
        {"extensions leave a stack of the same extension out",
            withExts({QStringLiteral("png"), QStringLiteral("jpg")}), true, {1, 4}},
        {"extensions whatever the case of their letters",
            withExts({QStringLiteral("JPG"), QStringLiteral("Png")}), true, {1, 4}},
        {"creator, apostrophe, either case", byCreator, true, {1}},
        {"one whole day, both ends included",
            withDates(COleDateTime(2024, 5, 1, 0, 0, 0), COleDateTime(2024, 5, 1, 23, 59, 59)), true, {1, 2}},
        {"reversed range", withDates(COleDateTime(2024, 5, 2, 0, 0, 0), COleDateTime(2024, 5, 1, 0, 0, 0)),
            true, {}},
        {"dates never set", reset, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_db.m_strError = QStringLiteral("earlier");
        ASSERT_EQ(m_db.FirstFilterView(c.filter), c.opens) << qPrintable(m_db.m_strError);
        if (!c.opens) {
            // A refusal is silent: the call returns false, leaves m_strError as it was and opens
            // no view, so there is nothing to end before the next case.
            EXPECT_EQ(m_db.m_strError, QStringLiteral("earlier"));
            EXPECT_FALSE(m_db.m_pView->IsOpen());
            continue;
        }
        QList<qint32> got = numbers(readView());
        // The cases fix which items are listed, not their order, so the numbers are sorted before
        // the comparison.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.items);
        // The count of the same filter agrees with the list.
        int count = -1;
        // count starts at -1, so the 0 expected for the empty lists has to be written by the call.
        ASSERT_TRUE(m_db.CountFilterItems(c.filter, count)) << qPrintable(m_db.m_strError);
        EXPECT_EQ(count, c.items.size());
    }
}

// Item 10 is page 2 and item 11 is page 1, so the list {11, 10} shows that the page number sets
// the order and not the item number.
TEST_F(ListViews, StackPagesAndSizes)
{
    item(7, 1, 0, 1, QStringLiteral("stack"), IT_STACK, QString());
    item(10, 1, 7, 2, QStringLiteral("second"), IT_PICTURE);
    item(11, 1, 7, 1, QStringLiteral("fir'st"), IT_PICTURE);
    item(8, 1, 0, 1, QStringLiteral("bare stack"), IT_STACK, QString());
    item(12, 1, 8, 1, QStringLiteral("no thumb"), IT_PICTURE);
    thumb(11, 64, 48);

    ASSERT_TRUE(m_db.FirstStackView(7));
    EXPECT_EQ(numbers(readView()), (QList<qint32>{11, 10}));

    qint32 cx = -1, cy = -1;
    ASSERT_TRUE(m_db.GetStackThumbSize(7, cx, cy));
    EXPECT_EQ(cx, 64);
    EXPECT_EQ(cy, 48);
    // Stack 8 has a page without a thumbnail and 999 does not exist. Both calls succeed with 0, so
    // a zero size does not tell a caller which of the two was met.
    ASSERT_TRUE(m_db.GetStackThumbSize(8, cx, cy));
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    cx = cy = -1;
    ASSERT_TRUE(m_db.GetStackThumbSize(999, cx, cy));
    EXPECT_EQ(cx, 0);

    ItemData page;
    ThumbData th;
    bool has = false;
    ASSERT_TRUE(m_db.GetStackPageView(7, 1, page, th, has));
    EXPECT_EQ(page.ItemNo, 11);
    EXPECT_EQ(page.Title, QStringLiteral("fir'st"));
    EXPECT_TRUE(has);
    EXPECT_EQ(th.ThumbSizeX, 64);
    EXPECT_TRUE(th.ThumbData.isEmpty());

    ASSERT_TRUE(m_db.GetStackPageThumb(7, 1, page, th, has));
    EXPECT_EQ(page.ItemNo, 11);
    EXPECT_TRUE(has);
    EXPECT_EQ(th.ThumbData, QByteArray("\x89PNG"));
    // A page without a thumbnail is still found: the call returns true and has turns false. The
    // result false is what a page that does not exist gives, as below.
    ASSERT_TRUE(m_db.GetStackPageThumb(8, 1, page, th, has));
    EXPECT_EQ(page.ItemNo, 12);
    EXPECT_FALSE(has);

    // A page that is not there changes none of the outputs.
    m_db.m_strError = QStringLiteral("earlier");
    page.ItemNo = -5;
    th.ItemNo = -5;
    EXPECT_FALSE(m_db.GetStackPageView(7, 3, page, th, has));
    EXPECT_EQ(m_db.m_strError, QStringLiteral("earlier"));
    EXPECT_EQ(page.ItemNo, -5);
    EXPECT_FALSE(m_db.GetStackPageThumb(7, 3, page, th, has));
    EXPECT_EQ(page.ItemNo, -5);
    EXPECT_EQ(th.ItemNo, -5);
}
