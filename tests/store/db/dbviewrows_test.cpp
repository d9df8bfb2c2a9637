// The item list views and the rows the cells read together, compared with the
// same rows read through recordsets (field by field, by name) over a generated
// album: stacks whose pages lie in several folders or are missing, null and
// oddly stored columns, Japanese titles with the characters the stored form
// changes.
#include "platform/dao/daoquery.h"
#include "platform/dao/daorecordset.h"
#include "store/db/cellrows.h"
#include "store/db/dbdatabase.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "support/albumtestbase.h"

#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <tuple>

namespace {

struct Row {
    ItemData item;
    ThumbData thumb;
    bool hasThumb = false;
    ThumbPosData pos;
    bool hasPos = false;
    ItemData page;
    ThumbData pageThumb;
    bool hasPageThumb = false;
};

// Every field of two rows alike, with the row's number in the message.
void ExpectSameItem(const ItemData& a, const ItemData& b)
{
    EXPECT_EQ(a.ItemNo, b.ItemNo);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.Title.isNull(), b.Title.isNull());
    EXPECT_EQ(a.Ext, b.Ext);
    EXPECT_EQ(a.ItemType, b.ItemType);
    EXPECT_EQ(a.ItemDateTime, b.ItemDateTime);
    EXPECT_EQ(a.FolderNo, b.FolderNo);
    EXPECT_EQ(a.MotherItemNo, b.MotherItemNo);
    EXPECT_EQ(a.PageNo, b.PageNo);
    EXPECT_EQ(a.Creator, b.Creator);
    EXPECT_EQ(a.Comment, b.Comment);
    EXPECT_EQ(a.PageCount, b.PageCount);
    EXPECT_EQ(a.ExtFlag, b.ExtFlag);
    EXPECT_EQ(a.TebureLen, b.TebureLen);
    EXPECT_EQ(a.TebureAngle, b.TebureAngle);
    EXPECT_EQ(a.PinbokeRadius, b.PinbokeRadius);
}

void ExpectSameThumb(const ThumbData& a, const ThumbData& b)
{
    EXPECT_EQ(a.ItemNo, b.ItemNo);
    EXPECT_EQ(a.ThumbDateTime, b.ThumbDateTime);
    EXPECT_EQ(a.ThumbSizeX, b.ThumbSizeX);
    EXPECT_EQ(a.ThumbSizeY, b.ThumbSizeY);
    EXPECT_EQ(a.ThumbData, b.ThumbData);
    EXPECT_EQ(a.ThumbData.isNull(), b.ThumbData.isNull());
}

void ExpectSameRow(const Row& a, const Row& b)
{
    SCOPED_TRACE(testing::Message() << "item " << b.item.ItemNo);
    ExpectSameItem(a.item, b.item);
    EXPECT_EQ(a.hasThumb, b.hasThumb);
    ExpectSameThumb(a.thumb, b.thumb);
    EXPECT_EQ(a.hasPos, b.hasPos);
    EXPECT_EQ(a.pos.ItemNo, b.pos.ItemNo);
    EXPECT_EQ(a.pos.ThumbPosX, b.pos.ThumbPosX);
    EXPECT_EQ(a.pos.ThumbPosY, b.pos.ThumbPosY);
    ExpectSameItem(a.page, b.page);
    ExpectSameThumb(a.pageThumb, b.pageThumb);
    EXPECT_EQ(a.hasPageThumb, b.hasPageThumb);
}

// The outputs a caller hands in, marked so that a field left alone shows.
Row Marked()
{
    Row r;
    r.item.TebureLen = 9.5f;
    r.thumb.ThumbDateTime = COleDateTime(12345.0);
    r.pos.ThumbPosX = -9;
    r.page.ItemNo = -77;
    r.page.Title = QStringLiteral("marker");
    r.pageThumb.ItemNo = -77;
    r.pageThumb.ThumbDateTime = COleDateTime(777.0);
    r.hasPageThumb = true;
    return r;
}

// The statements of the list views, selecting every item column by "*" and
// read through the item-and-thumbnail recordset by name.
const QString kEntry = QStringLiteral(
    "SELECT ItemMST.*, ThumbMST.ItemNo, ThumbMST.ThumbDateTime, ThumbMST.ThumbSizeX, ThumbMST.ThumbSizeY, "
    "ThumbPos.ItemNo AS PosItemNo, ThumbPos.ThumbPosX, ThumbPos.ThumbPosY%1 FROM ItemMST LEFT JOIN ThumbMST "
    "ON ItemMST.ItemNo = ThumbMST.ItemNo LEFT JOIN ThumbPos ON ThumbPos.rowid = (SELECT MIN(rowid) FROM "
    "ThumbPos AS pos2 WHERE pos2.ItemNo = ItemMST.ItemNo) ");
const QString kShownPage
    = QStringLiteral("AND ItemMST.MotherItemNo <> 0 AND EXISTS (SELECT * FROM ItemMST AS item2 WHERE "
                     "ItemMST.MotherItemNo = item2.ItemNo AND ItemMST.PageNo = item2.PageNo) ORDER BY "
                     "ItemMST.MotherItemNo");
const QString kSizes = QStringLiteral(
    "SELECT ItemMST.MotherItemNo AS ItemNo, Count(ItemMST.FolderNo) AS Count, MAX(ThumbSizeX) AS X, "
    "MAX(ThumbSizeY) AS Y FROM ItemMST LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo %1 AND "
    "ItemMST.MotherItemNo <> 0 GROUP BY ItemMST.MotherItemNo ORDER BY ItemMST.MotherItemNo");

class ViewRows : public AlbumDbTest
{
protected:
    // The same rows through recordsets: the entries, and for a stack its size
    // and shown page from two more sets walked in step (or the stack's own
    // reads when they have none for it).
    std::vector<Row> recordsetRoute(const QString& where, const DaoParams& params, const QString& pagesWhere,
        const QString& sizesWhere, bool withData)
    {
        const QString select = kEntry.arg(withData ? QStringLiteral(", ThumbMST.ThumbData") : QString());
        CdbItemJoin3Recordset entries(&m_db), pages(&m_db);
        CdbItemNoCXYRecordset sizes(&m_db);
        entries.Open(dbOpenSnapshot, select + where, params, dbReadOnly);
        if (!pagesWhere.isEmpty()) {
            pages.Open(dbOpenSnapshot, select + pagesWhere + kShownPage, params, dbReadOnly);
            sizes.Open(dbOpenSnapshot, kSizes.arg(sizesWhere), params, dbReadOnly);
        }
        std::vector<Row> rows;
        for (; !entries.IsEOF(); entries.MoveNext()) {
            Row r = Marked();
            ReadItemThumbRecord(entries, r.item, r.thumb);
            r.hasThumb = r.thumb.ItemNo != -1;
            if (withData && r.hasThumb)
                r.thumb.ThumbData = entries.GetFieldValue(QStringLiteral("ThumbData")).ToBytes();
            r.pos.ItemNo = r.item.ItemNo;
            r.hasPos = !entries.IsFieldNull("PosItemNo");
            if (r.hasPos) {
                r.pos.ThumbPosX = entries.GetFieldValue(QStringLiteral("ThumbPosX")).ToLong();
                r.pos.ThumbPosY = entries.GetFieldValue(QStringLiteral("ThumbPosY")).ToLong();
            }
            if (r.item.ItemType == IT_STACK) {
                const qint32 stackNo = r.item.ItemNo;
                while (sizes.IsOpen() && !sizes.IsEOF() && sizes.m_ItemNo < stackNo)
                    sizes.MoveNext();
                if (sizes.IsOpen() && !sizes.IsEOF() && sizes.m_ItemNo == stackNo) {
                    r.thumb.ItemNo = stackNo;
                    r.thumb.ThumbSizeX = sizes.IsFieldNull(&sizes.m_X) ? 0 : sizes.m_X;
                    r.thumb.ThumbSizeY = sizes.IsFieldNull(&sizes.m_Y) ? 0 : sizes.m_Y;
                    r.item.PageCount = sizes.m_Count;
                    sizes.MoveNext();
                } else {
                    r.item.PageCount = m_db.CountStackPages(stackNo);
                    EXPECT_TRUE(m_db.GetStackThumbSize(stackNo, r.thumb.ThumbSizeX, r.thumb.ThumbSizeY));
                }
                while (pages.IsOpen() && !pages.IsEOF() && pages.m_MotherItemNo < stackNo)
                    pages.MoveNext();
                if (pages.IsOpen() && !pages.IsEOF() && pages.m_MotherItemNo == stackNo) {
                    ReadItemThumbRecord(pages, r.page, r.pageThumb);
                    DecodeItemData(r.page);
                    r.hasPageThumb = r.pageThumb.ItemNo != -1;
                    if (withData && r.hasPageThumb)
                        r.pageThumb.ThumbData = pages.GetFieldValue(QStringLiteral("ThumbData")).ToBytes();
                    pages.MoveNext();
                } else if (withData) {
                    (void)m_db.GetStackPageThumb(stackNo, r.item.PageNo, r.page, r.pageThumb, r.hasPageThumb);
                } else {
                    (void)m_db.GetStackPageView(stackNo, r.item.PageNo, r.page, r.pageThumb, r.hasPageThumb);
                }
            }
            DecodeItemData(r.item);
            rows.push_back(r);
        }
        return rows;
    }

    std::vector<Row> viewRoute(const std::function<bool()>& first)
    {
        std::vector<Row> rows;
        EXPECT_TRUE(first()) << qPrintable(m_db.m_strError);
        for (int guard = 0; guard < 1000; ++guard) {
            Row r = Marked();
            bool atEnd = false;
            EXPECT_TRUE(m_db.NextViewItem(
                r.item, r.thumb, r.hasThumb, r.pos, r.hasPos, r.page, r.pageThumb, r.hasPageThumb, atEnd))
                << qPrintable(m_db.m_strError);
            if (atEnd)
                break;
            rows.push_back(r);
        }
        EXPECT_TRUE(m_db.EndView()) << qPrintable(m_db.m_strError);
        return rows;
    }

    void exec(const QString& sql, const DaoParams& params = {}) { m_db.Execute(sql, params); }

    // Folders 1 and 2 with single items, stacks and their pages under shuffled
    // numbers; every so often a null or oddly stored column, a missing or
    // second position row, a thumbnail row without date, size or bytes.
    void makeAlbum()
    {
        const QStringList titles{QStringLiteral("夏の海'2024|家族"), QStringLiteral("IMG_0001"),
            QStringLiteral("写真"), QStringLiteral("ｶﾅ半角"), QStringLiteral("絵文字😀入り"),
            QStringLiteral("a|b'c")};
        QList<qint32> numbers;
        for (qint32 n = 1; n <= 160; ++n)
            numbers << n;
        QRandomGenerator random(20261216);
        for (qsizetype i = numbers.size() - 1; i > 0; --i)
            numbers.swapItemsAt(i, qsizetype(random.bounded(int(i + 1))));
        m_db.m_pWorkspace->BeginTrans();
        qsizetype next = 0;
        auto take = [&] { return numbers[next++]; };
        auto add = [&](qint32 no, qint32 folder, qint32 mother, qint32 page, qint32 type, int k) {
            const QString title = titles[k % titles.size()] + QString::number(no);
            exec(QStringLiteral(
                     "INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, "
                     "Ext, ItemDateTime, Creator, Comment, ExtFlag, TebureLen, TebureAngle, "
                     "PinbokeRadius) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                DaoParams{no, folder, mother, page, EncodeDbText(title), type,
                    k % 3 ? QStringLiteral("jpg") : QStringLiteral("JPG"), 45000.0 + no * 0.25,
                    EncodeDbText(QStringLiteral("撮影者'%1").arg(k % 4)),
                    EncodeDbText(QStringLiteral("c|%1").arg(k)), k % 5 == 0 ? 1 : 0, 0.5f * float(k), -1.0f,
                    2.25f});
            switch (k % 9) {
            case 1:
                exec(QStringLiteral("UPDATE ItemMST SET Title = NULL, Creator = NULL, ItemDateTime = NULL, "
                                    "TebureLen = NULL WHERE ItemNo = ?"),
                    {no});
                break;
            case 2:
                // Values of another kind than their column's.
                exec(QStringLiteral("UPDATE ItemMST SET ExtFlag = 'x', TebureAngle = 'y', ItemDateTime = "
                                    "'2024-01-01', Comment = x'414243' WHERE ItemNo = ?"),
                    {no});
                break;
            case 3:
                exec(QStringLiteral(
                         "UPDATE ItemMST SET ExtFlag = 4294967297, PinbokeRadius = 7 WHERE ItemNo = ?"),
                    {no});
                break;
            default:
                break;
            }
            if (k % 7 != 3)
                exec(QStringLiteral("INSERT INTO ThumbMST VALUES (?, ?, ?, ?, ?)"),
                    DaoParams{
                        no, 45100.5 + k, 100 + k, 80 + k % 13, QByteArray("PNG") + QByteArray::number(no)});
            if (k % 11 == 4)
                exec(
                    QStringLiteral("UPDATE ThumbMST SET ThumbDateTime = NULL, ThumbSizeX = NULL, ThumbData = "
                                   "NULL WHERE ItemNo = ?"),
                    {no});
            if (k % 13 == 6)
                exec(QStringLiteral("UPDATE ThumbMST SET ThumbData = x'' WHERE ItemNo = ?"), {no});
            if (k % 4 != 1)
                exec(QStringLiteral("INSERT INTO ThumbPos VALUES (?, ?, ?)"), DaoParams{no, k * 3, k * 5});
            if (k % 8 == 2)
                exec(QStringLiteral("INSERT INTO ThumbPos VALUES (?, 999, 999)"), DaoParams{no});
        };
        int k = 0;
        while (next < numbers.size()) {
            const qint32 folder = k % 6 == 5 ? 2 : 1;
            const qint32 no = take();
            if (k % 5 == 2 && next + 4 <= numbers.size()) {
                // A stack of up to four pages (or none), one of them every so
                // often in the other folder; it shows page 2, or a page it does
                // not have.
                const int pagesWanted = (k / 5) % 5;
                add(no, folder, 0, k % 10 == 7 ? 9 : 2, IT_STACK, k);
                m_stacks << StackPage{no, k % 10 == 7 ? 9 : 2};
                for (int p = 1; p <= pagesWanted; ++p)
                    add(take(), p == 3 && k % 3 == 0 ? 3 - folder : folder, no, p, IT_PICTURE, k + p);
            } else {
                add(no, folder, 0, 0, k % 4 == 3 ? IT_VIDEO : IT_PICTURE, k);
                m_singles << no;
            }
            ++k;
        }
        m_db.m_pWorkspace->CommitTrans();
    }

    QList<StackPage> m_stacks;
    QList<qint32> m_singles;
};

} // namespace

TEST_F(ViewRows, EveryViewGivesTheRowsTheRecordsetsRead)
{
    makeAlbum();
    ASSERT_TRUE(m_db.AddSearchHit(m_singles[0]));
    ASSERT_TRUE(m_db.AddSearchHit(m_singles[3]));
    ASSERT_TRUE(m_db.AddSearchHit(m_stacks[0].stackNo));
    ASSERT_TRUE(m_db.AddSearchHit(m_stacks[2].stackNo));

    ItemFilterData types;
    types.mode = ItemFilterData::Types;
    types.types = {IT_VIDEO, IT_PICTURE};
    ItemFilterData creator;
    creator.mode = ItemFilterData::Creator;
    creator.creator = QStringLiteral("撮影者'2");
    const QString hits = QStringLiteral("SELECT ItemNo FROM SearchHit");
    const QString topOf = QStringLiteral("WHERE ItemMST.FolderNo = ? AND ItemMST.MotherItemNo = 0 ORDER BY "
                                         "ItemMST.ItemNo");
    struct Case {
        const char* name;
        std::function<bool()> first;
        QString where;
        DaoParams params;
        QString pagesWhere;
        QString sizesWhere;
        bool withData;
    };
    const Case cases[] = {
        {"folder", [&] { return m_db.FirstFolderView(1); }, topOf, {1},
            QStringLiteral("WHERE ItemMST.FolderNo = ? "), QStringLiteral("WHERE ItemMST.FolderNo = ?"),
            false},
        {"folder with the bytes", [&] { return m_db.FirstFolderView(1, true); }, topOf, {1},
            QStringLiteral("WHERE ItemMST.FolderNo = ? "), QStringLiteral("WHERE ItemMST.FolderNo = ?"),
            true},
        {"other folder with the bytes", [&] { return m_db.FirstFolderView(2, true); }, topOf, {2},
            QStringLiteral("WHERE ItemMST.FolderNo = ? "), QStringLiteral("WHERE ItemMST.FolderNo = ?"),
            true},
        {"folder without rows", [&] { return m_db.FirstFolderView(3); }, topOf, {3},
            QStringLiteral("WHERE ItemMST.FolderNo = ? "), QStringLiteral("WHERE ItemMST.FolderNo = ?"),
            false},
        {"search", [&] { return m_db.FirstSearchView(); },
            QStringLiteral("WHERE ItemMST.ItemNo IN(") + hits
                + QStringLiteral(") AND ItemMST.MotherItemNo = 0 ORDER BY ItemMST.ItemNo"),
            {}, QStringLiteral("WHERE ItemMST.MotherItemNo IN(") + hits + QStringLiteral(") "),
            QStringLiteral("WHERE ItemMST.MotherItemNo IN(") + hits + QStringLiteral(")"), false},
        {"stack", [&] { return m_db.FirstStackView(m_stacks[1].stackNo); },
            QStringLiteral("WHERE ItemMST.MotherItemNo = ? ORDER BY ItemMST.PageNo, ItemMST.ItemNo"),
            {m_stacks[1].stackNo}, QString(), QString(), false},
        {"filter of types", [&] { return m_db.FirstFilterView(types); },
            QStringLiteral(
                "WHERE ItemMST.ItemType <> ? AND (ItemMST.ItemType = ? OR ItemMST.ItemType = ?) ORDER "
                "BY ItemMST.ItemNo"),
            {qint32(IT_STACK), qint32(IT_VIDEO), qint32(IT_PICTURE)}, QString(), QString(), false},
        {"filter of the creator", [&] { return m_db.FirstFilterView(creator); },
            QStringLiteral("WHERE ItemMST.ItemType <> ? AND (ItemMST.Creator = ?) ORDER BY ItemMST.ItemNo"),
            {qint32(IT_STACK), EncodeDbText(creator.creator)}, QString(), QString(), false},
    };
    // The same again on an album made before the thumbnail header index, which
    // must list the same rows as with it.
    std::vector<std::vector<Row>> indexed;
    for (const bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with the header index" : "without the header index");
        if (!withIndex)
            exec(QStringLiteral("DROP INDEX ThumbMST_Header"));
        for (size_t n = 0; n < std::size(cases); ++n) {
            const Case& c = cases[n];
            SCOPED_TRACE(c.name);
            const std::vector<Row> want
                = recordsetRoute(c.where, c.params, c.pagesWhere, c.sizesWhere, c.withData);
            const std::vector<Row> got = viewRoute(c.first);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i)
                ExpectSameRow(got[i], want[i]);
            if (withIndex) {
                indexed.push_back(got);
                continue;
            }
            ASSERT_EQ(got.size(), indexed[n].size());
            for (size_t i = 0; i < got.size(); ++i)
                ExpectSameRow(got[i], indexed[n][i]);
        }
    }
}

TEST_F(ViewRows, AnItemWithTwoThumbnailRowsGetsThemInTheirOrder)
{
    // The later row of each item has the earlier date and the smaller size, so
    // that the header index holds the two the other way round.
    const qint32 picture = 10, stack = 20, page = 21;
    m_db.m_pWorkspace->BeginTrans();
    for (const auto& [no, mother, pageNo, type] : {std::tuple{picture, 0, 0, qint32(IT_PICTURE)},
             std::tuple{stack, 0, 1, qint32(IT_STACK)}, std::tuple{page, stack, 1, qint32(IT_PICTURE)}})
        exec(QStringLiteral(
                 "INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, Ext) "
                 "VALUES (?, 1, ?, ?, 'x', ?, 'jpg')"),
            DaoParams{no, mother, pageNo, type});
    for (const qint32 no : {picture, page}) {
        exec(QStringLiteral("INSERT INTO ThumbMST VALUES (?, 45200.0, 160, 120, x'01')"), {no});
        exec(QStringLiteral("INSERT INTO ThumbMST VALUES (?, 45100.0, 80, 60, x'02')"), {no});
    }
    m_db.m_pWorkspace->CommitTrans();

    for (const bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "with the header index" : "without the header index");
        if (!withIndex)
            exec(QStringLiteral("DROP INDEX ThumbMST_Header"));
        for (const bool withData : {false, true}) {
            SCOPED_TRACE(withData ? "with the bytes" : "without the bytes");
            const std::vector<Row> rows = viewRoute([&] { return m_db.FirstFolderView(1, withData); });
            ASSERT_EQ(rows.size(), 3u);
            EXPECT_EQ(rows[0].item.ItemNo, picture);
            EXPECT_EQ(rows[0].thumb.ThumbDateTime, COleDateTime(45200.0));
            EXPECT_EQ(rows[0].thumb.ThumbSizeX, 160);
            EXPECT_EQ(rows[1].item.ItemNo, picture);
            EXPECT_EQ(rows[1].thumb.ThumbDateTime, COleDateTime(45100.0));
            EXPECT_EQ(rows[1].thumb.ThumbSizeX, 80);
            if (withData) {
                EXPECT_EQ(rows[0].thumb.ThumbData, QByteArray("\x01"));
                EXPECT_EQ(rows[1].thumb.ThumbData, QByteArray("\x02"));
            }
            // The stack shows its page's first row.
            EXPECT_EQ(rows[2].item.ItemNo, stack);
            EXPECT_EQ(rows[2].page.ItemNo, page);
            EXPECT_TRUE(rows[2].hasPageThumb);
            EXPECT_EQ(rows[2].pageThumb.ThumbDateTime, COleDateTime(45200.0));
            EXPECT_EQ(rows[2].pageThumb.ThumbSizeY, 120);
        }

        const std::vector<Row> pages = viewRoute([&] { return m_db.FirstStackView(stack); });
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].thumb.ThumbSizeX, 160);
        EXPECT_EQ(pages[1].thumb.ThumbSizeX, 80);

        Row shown = Marked();
        ASSERT_TRUE(m_db.GetStackPageView(stack, 1, shown.page, shown.pageThumb, shown.hasPageThumb));
        EXPECT_EQ(shown.pageThumb.ThumbDateTime, COleDateTime(45200.0));

        QList<ThumbData> thumbs;
        ASSERT_TRUE(ReadThumbnails(m_db, {picture}, thumbs)) << qPrintable(m_db.m_strError);
        ASSERT_EQ(thumbs.size(), 2);
        EXPECT_EQ(thumbs[0].ThumbDateTime, COleDateTime(45200.0));
        EXPECT_EQ(thumbs[1].ThumbDateTime, COleDateTime(45100.0));
        QHash<qint32, ThumbData> pageThumbs;
        ASSERT_TRUE(ReadStackPageThumbnails(m_db, {StackPage{stack, 1}}, pageThumbs));
        EXPECT_EQ(pageThumbs.value(stack).ThumbDateTime, COleDateTime(45200.0));
    }
}

TEST_F(ViewRows, CellsReadTogetherGetTheRowsTheyWouldReadAlone)
{
    makeAlbum();
    // Every single item and a number that has no item, in two turns of the
    // reader's longest list and more.
    QList<qint32> asked = m_singles;
    asked << 4000;
    while (asked.size() < 1200)
        asked << asked;
    QList<ThumbData> thumbs;
    ASSERT_TRUE(ReadThumbnails(m_db, asked, thumbs)) << qPrintable(m_db.m_strError);
    QList<qint32> sorted = m_singles;
    std::sort(sorted.begin(), sorted.end());
    qsizetype at = 0;
    for (qint32 no : sorted) {
        SCOPED_TRACE(no);
        ThumbData alone;
        alone.ItemNo = no;
        bool found = false;
        ASSERT_TRUE(m_db.GetThumbnail(alone, found));
        if (!found)
            continue;
        ASSERT_LT(at, thumbs.size());
        ExpectSameThumb(thumbs[at++], alone);
    }
    EXPECT_EQ(at, thumbs.size());

    // The pages the stacks show, with a stack asked about whose page is not
    // there and a number that is no stack.
    QList<StackPage> stacks = m_stacks;
    stacks << StackPage{m_singles[0], 1} << StackPage{0, 0};
    QHash<qint32, ThumbData> pageThumbs;
    ASSERT_TRUE(ReadStackPageThumbnails(m_db, stacks, pageThumbs)) << qPrintable(m_db.m_strError);
    int withPicture = 0;
    for (const StackPage& stack : stacks) {
        SCOPED_TRACE(stack.stackNo);
        ItemData page;
        ThumbData alone;
        bool found = false;
        const bool read = m_db.GetStackPageThumb(stack.stackNo, stack.pageNo, page, alone, found);
        ASSERT_EQ(pageThumbs.contains(stack.stackNo), read && found);
        if (read && found) {
            ExpectSameThumb(pageThumbs.value(stack.stackNo), alone);
            ++withPicture;
        }
    }
    EXPECT_EQ(pageThumbs.size(), withPicture);
    EXPECT_GT(withPicture, 3);
    EXPECT_LT(withPicture, stacks.size());
}

// A folder's entries take each thumbnail row and the first position row of
// their item whether the folder's numbers lie close together or far apart
// among those of another folder and of stack pages that have rows of their
// own; each entry is compared with what the test's own statement finds for it.
TEST_F(ViewRows, AFolderGetsEachEntrysThumbnailRowsAndFirstPositionRow)
{
    // Folder 1 takes most numbers from 1 to 40, folder 2 a few far apart; the
    // stacks of folder 1 have pages numbered among the others.
    m_db.m_pWorkspace->BeginTrans();
    const qint32 stack1 = 12, stack2 = 33;
    auto folderOf = [](qint32 no) { return no % 9 == 4 || no == 60 ? 2 : 1; };
    for (qint32 no = 1; no <= 40; ++no) {
        const bool page = no == 13 || no == 14 || no == 34;
        const qint32 mother = no == 34 ? stack2 : page ? stack1 : 0;
        const qint32 type = no == stack1 || no == stack2 ? qint32(IT_STACK) : qint32(IT_PICTURE);
        exec(QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, "
                            "Ext) VALUES (?, ?, ?, ?, ?, ?, 'jpg')"),
            DaoParams{no, page ? 1 : folderOf(no), mother, no == 14 ? 2 : 1,
                EncodeDbText(QStringLiteral("写真'%1|").arg(no)), type});
    }
    exec(QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, Title, ItemType, Ext) VALUES (60, 2, 'x', ?, "
                        "'jpg')"),
        {qint32(IT_PICTURE)});
    // Items 7 and 60 have two thumbnail rows, so each is listed twice with one
    // position; the later row has the earlier date and the smaller size, so
    // that the header index holds the two the other way round.
    int made = 0;
    for (qint32 no : {5, 7, 7, 8, 13, 22, 60, 60}) {
        ++made;
        exec(QStringLiteral("INSERT INTO ThumbMST VALUES (?, ?, ?, 120, x'01')"),
            DaoParams{no, 45100.0 - made, 200 - made});
    }
    // Position rows in an order of their own: numbers going down, every third
    // number with none, every fourth with a second row whose values sort first.
    for (qint32 no = 60; no >= 1; --no) {
        if (no % 3 == 0)
            continue;
        exec(QStringLiteral("INSERT INTO ThumbPos VALUES (?, ?, ?)"), DaoParams{no, 100 + no, 200 + no});
        if (no % 4 == 0)
            exec(QStringLiteral("INSERT INTO ThumbPos VALUES (?, ?, ?)"), DaoParams{no, -no, -no});
    }
    m_db.m_pWorkspace->CommitTrans();

    for (const qint32 folder : {1, 2}) {
        SCOPED_TRACE(folder == 1 ? "numbers close together" : "numbers far apart");
        // The test's own statement: each top entry with each of its thumbnail
        // rows, its first position row and, for a stack, its pages in the folder.
        CDaoQuery own(m_db,
            QStringLiteral(
                "SELECT i.ItemNo, i.Title, (SELECT ThumbPosX FROM ThumbPos AS p WHERE p.ItemNo = i.ItemNo "
                "ORDER BY p.rowid LIMIT 1), (SELECT ThumbPosY FROM ThumbPos AS p WHERE p.ItemNo = i.ItemNo "
                "ORDER BY p.rowid LIMIT 1), (SELECT COUNT(*) FROM ItemMST AS s WHERE s.MotherItemNo = "
                "i.ItemNo AND s.FolderNo = i.FolderNo), i.ItemType, t.ItemNo, t.ThumbSizeX FROM ItemMST AS i "
                "LEFT "
                "JOIN ThumbMST AS t "
                "ON t.ItemNo = i.ItemNo WHERE i.FolderNo = ? AND i.MotherItemNo = 0 ORDER BY i.ItemNo, "
                "t.rowid"),
            {folder});
        const std::vector<Row> got = viewRoute([&] { return m_db.FirstFolderView(folder); });
        size_t at = 0;
        int withPos = 0;
        while (own.Step()) {
            ASSERT_LT(at, got.size());
            const Row& r = got[at++];
            SCOPED_TRACE(testing::Message() << "item " << own.Long(0));
            EXPECT_EQ(r.item.ItemNo, own.Long(0));
            EXPECT_EQ(r.item.Title, DecodeDbText(own.Text(1)));
            EXPECT_EQ(r.hasThumb, !own.IsNull(6));
            if (!own.IsNull(6)) {
                EXPECT_EQ(r.thumb.ThumbSizeX, own.Long(7));
            }
            EXPECT_EQ(r.hasPos, !own.IsNull(2));
            if (!own.IsNull(2)) {
                ++withPos;
                EXPECT_EQ(r.pos.ThumbPosX, own.Long(2));
                EXPECT_EQ(r.pos.ThumbPosY, own.Long(3));
            }
            if (own.Long(5) == qint32(IT_STACK)) {
                EXPECT_GT(own.Long(4), 0);
                EXPECT_EQ(r.item.PageCount, own.Long(4));
            }
        }
        EXPECT_EQ(at, got.size());
        // The fixture holds entries both with and without positions, second
        // rows and an entry listed twice.
        EXPECT_GT(withPos, 2);
        EXPECT_LT(withPos, int(got.size()));
    }
}
