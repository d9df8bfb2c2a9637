// Sorted item numbers for the viewer and printing, and the calendar's days.
#include "platform/dao/daorecordset.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"
#include "support/albumtestbase.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// The message is compared as a whole, so a new wording in the store has to be copied here.
const QString kNoMask = QStringLiteral("SortするMaskが指定されていません。");

// Tests insert their own items, open a sorted list through one of the First calls and read it with
// drain, which also ends it so that the next list can be opened.
class SortedLists : public AlbumDbTest
{
protected:
    // A page gets number 1 whatever its stack, so a stack here should have only one page. Title
    // and extension are bound in their stored form, and the date is the plain day number that
    // day() gives.
    void item(qint32 no, qint32 folder, qint32 mother, const QString& title, const QString& ext, double date,
        qint32 type = IT_PICTURE)
    {
        m_db.Execute(
            QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, "
                           "Ext, ItemDateTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            DaoParams{
                no, folder, mother, mother ? 1 : 0, EncodeDbText(title), type, EncodeDbText(ext), date});
    }
    // The numbers of the open sorted list, which is then ended.
    QList<qint32> drain()
    {
        // The number starts at -1 so that the 0 expected at the end must have been written by the
        // call. The guard ends the loop if the end flag never comes, and EXPECT is used because
        // ASSERT cannot leave a function that returns a value.
        QList<qint32> out;
        qint32 no = -1;
        bool end = false;
        for (int guard = 0; guard < 100; ++guard) {
            EXPECT_TRUE(m_db.NextSortedItem(&no, &end)) << qPrintable(m_db.m_strError);
            if (end) {
                EXPECT_EQ(no, 0);
                break;
            }
            out << no;
        }
        EXPECT_TRUE(m_db.EndSortedItems());
        return out;
    }
};

// An OLE date as a number: the whole part counts days and the fraction is the time, so day(1, 12)
// is half a day more than day(1).
double day(int d, int h = 0, int m = 0, int s = 0)
{
    return COleDateTime(2024, 5, d, h, m, s).m_dt;
}

} // namespace

TEST_F(SortedLists, FolderOrders)
{
    // 3 and 4 share date and title; 6 and 7 are equal in every key.
    item(3, 1, 0, QStringLiteral("b"), QStringLiteral("png"), day(2));
    item(4, 1, 0, QStringLiteral("b"), QStringLiteral("jpg"), day(2));
    item(5, 1, 0, QStringLiteral("a"), QStringLiteral("jpg"), day(3));
    item(6, 1, 0, QStringLiteral("c"), QStringLiteral("gif"), day(1));
    item(7, 1, 0, QStringLiteral("c"), QStringLiteral("gif"), day(1));
    item(8, 1, 0, QStringLiteral("stack"), QString(), day(9), IT_STACK);
    // The titles of this page and of the next item begin with "0" and would lead the title order
    // if pages or other folders got into the list.
    item(9, 1, 8, QStringLiteral("0 page"), QStringLiteral("jpg"), day(1));
    item(10, 2, 0, QStringLiteral("0 other folder"), QStringLiteral("jpg"), day(1));

    struct Case {
        // As the cases show, 0x1 sorts by title, 0x2 by date, and 0x1000 makes that order
        // descending.
        int mask;
        QList<qint32> order;
    };
    // Under 0x1 the title a puts 5 first, then 4 comes before 3 because jpg precedes png. Under
    // 0x1001 the extension turns round with the title, giving 3 before 4, while under 0x1002 it
    // does not. Items 6 and 7 stay in number order in each case.
    const Case cases[] = {
        {0x1, {5, 4, 3, 6, 7, 8}},
        {0x1001, {8, 6, 7, 3, 4, 5}},
        {0x1003, {8, 6, 7, 3, 4, 5}}, // the title bit wins over the date bit
        {0x2, {6, 7, 4, 3, 5, 8}},
        {0x1002, {8, 5, 4, 3, 6, 7}}, // same date and title: extension ascending
        {0x3, {5, 4, 3, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ASSERT_TRUE(m_db.FirstSortedFolderItems(1, c.mask)) << qPrintable(m_db.m_strError);
        EXPECT_EQ(drain(), c.order);
    }

    // No order, a direction without an order, and a bit that names none: each is refused before a
    // recordset is left open, so a later start is not blocked.
    for (int mask : {0, 0x1000, 0x10}) {
        SCOPED_TRACE(mask);
        EXPECT_FALSE(m_db.FirstSortedFolderItems(1, mask));
        EXPECT_EQ(m_db.m_strError, kNoMask);
        EXPECT_FALSE(m_db.m_pNoRS->IsOpen());
    }
}

TEST_F(SortedLists, CursorRules)
{
    qint32 no = 0;
    bool end = false;
    EXPECT_FALSE(m_db.NextSortedItem(&no, &end));
    EXPECT_EQ(m_db.m_strError, kDbErrFirstNotRun);
    // Cleared so that the message of the failed Next call cannot pass for the one EndSortedItems
    // has to set.
    m_db.m_strError.clear();
    EXPECT_FALSE(m_db.EndSortedItems());
    EXPECT_EQ(m_db.m_strError, kDbErrFirstNotRun);

    // There are no hits, yet the empty list counts as open until it is ended. The three kinds of
    // list share one cursor, so each of the starts below is refused.
    ASSERT_TRUE(m_db.FirstSortedHits(0x1));
    EXPECT_FALSE(m_db.FirstSortedFolderItems(1, 0x1));
    EXPECT_EQ(m_db.m_strError, kDbErrFirstAlreadyRun);
    ItemFilterData f;
    EXPECT_FALSE(m_db.FirstSortedDateItems(f, 0x2));
    EXPECT_FALSE(m_db.FirstSortedHits(0x4));
    EXPECT_EQ(drain(), QList<qint32>{});
    EXPECT_TRUE(m_db.FirstSortedFolderItems(1, 0x1));
    EXPECT_TRUE(m_db.EndSortedItems());
}

TEST_F(SortedLists, DateItemsHoldPagesAndNoStacks)
{
    item(3, 1, 0, QStringLiteral("first of day"), QStringLiteral("jpg"), day(1));
    item(4, 1, 0, QStringLiteral("last second"), QStringLiteral("jpg"), day(1, 23, 59, 59));
    item(5, 2, 0, QStringLiteral("stack"), QString(), day(1, 12), IT_STACK);
    item(6, 2, 5, QStringLiteral("page"), QStringLiteral("jpg"), day(1, 12));
    item(7, 1, 0, QStringLiteral("next day"), QStringLiteral("jpg"), day(2));
    // A day has 86400 seconds, so this is 23:59:59 on April 30, one second before the range
    // begins. Items 3 and 4 lie exactly on its two ends and are both expected.
    item(8, 1, 0, QStringLiteral("day before"), QStringLiteral("jpg"), day(1) - 1.0 / 86400);

    ItemFilterData f;
    f.mode = ItemFilterData::DateRange;
    f.from = COleDateTime(2024, 5, 1, 0, 0, 0);
    f.to = COleDateTime(2024, 5, 1, 23, 59, 59);
    // The list crosses folders: page 6 of folder 2 at noon falls between 3 at midnight and 4 at
    // the last second. Its stack has the same time but is left out.
    ASSERT_TRUE(m_db.FirstSortedDateItems(f, 0x2));
    EXPECT_EQ(drain(), (QList<qint32>{3, 6, 4}));
    ASSERT_TRUE(m_db.FirstSortedDateItems(f, 0x1001));
    EXPECT_EQ(drain(), (QList<qint32>{6, 4, 3}));

    // A reset filter selects nothing, and the list still opens and has to be ended like a filled
    // one.
    ResetItemFilter(&f);
    ASSERT_TRUE(m_db.FirstSortedDateItems(f, 0x2));
    EXPECT_EQ(drain(), QList<qint32>{});
}

TEST_F(SortedLists, HitOrders)
{
    item(3, 1, 0, QStringLiteral("b"), QStringLiteral("jpg"), day(1));
    item(4, 1, 0, QStringLiteral("a"), QStringLiteral("jpg"), day(2));
    item(5, 1, 0, QStringLiteral("stack"), QString(), day(3), IT_STACK);
    item(6, 1, 5, QStringLiteral("page"), QStringLiteral("jpg"), day(3));
    item(7, 1, 0, QStringLiteral("c"), QStringLiteral("jpg"), day(4));
    // Similarity hits in the order found; 7 and 4 are equal; 99 has no item.
    ASSERT_TRUE(m_db.AddSimilarityHit(3, 0.5));
    ASSERT_TRUE(m_db.AddSimilarityHit(7, 0.9));
    ASSERT_TRUE(m_db.AddSimilarityHit(99, 1.0));
    ASSERT_TRUE(m_db.AddSimilarityHit(6, 0.95));
    ASSERT_TRUE(m_db.AddSimilarityHit(4, 0.9));

    // The best match comes first with or without the descending bit. Item 7 stays before 4 because
    // it was added first, not by number, and 99 is skipped despite its 1.0.
    for (int mask : {0x4, 0x1004}) {
        ASSERT_TRUE(m_db.FirstSortedHits(mask));
        EXPECT_EQ(drain(), (QList<qint32>{6, 7, 4, 3}));
    }
    ASSERT_TRUE(m_db.FirstSortedHits(0x1));
    EXPECT_EQ(drain(), (QList<qint32>{4, 3, 7})) << "the title order lists top-level items only";

    // Without this the blur hits would join the similarity hits of the same items and list them
    // twice.
    ASSERT_TRUE(m_db.ClearSearchHits());
    ASSERT_TRUE(m_db.AddBlurHit(3, 2.0, 1.0));
    ASSERT_TRUE(m_db.AddBlurHit(4, 7.5, 0.0));
    ASSERT_TRUE(m_db.AddBlurHit(7, 2.0, 9.0));
    // Only the first blur value sorts, the largest in front: 4 has 7.5, while 3 and 7 tie at 2.0,
    // and the 9.0 of item 7 does not move it ahead of 3.
    ASSERT_TRUE(m_db.FirstSortedHits(0x8));
    EXPECT_EQ(drain(), (QList<qint32>{4, 3, 7}));
}

TEST_F(SortedLists, ItemDates)
{
    item(3, 1, 0, QStringLiteral("a"), QStringLiteral("jpg"), day(1, 9));
    item(4, 1, 0, QStringLiteral("b"), QStringLiteral("jpg"), day(1, 9)); // same time: one entry
    item(5, 1, 0, QStringLiteral("c"), QStringLiteral("jpg"), day(1, 18));
    item(6, 1, 0, QStringLiteral("d"), QStringLiteral("jpg"), day(3, 23, 59, 59));
    item(7, 1, 0, QStringLiteral("stack"), QString(), day(2), IT_STACK);
    item(8, 1, 0, QStringLiteral("later"), QStringLiteral("jpg"), day(4));

    const quint32 first = quint32(COleDateTime(2024, 5, 1, 0, 0, 0).m_dt);
    // The 7 put in beforehand has to survive, since GetItemDates appends to the list and does not
    // clear it.
    QList<quint32> days{7};
    ASSERT_TRUE(
        m_db.GetItemDates(COleDateTime(2024, 5, 1, 0, 0, 0), COleDateTime(2024, 5, 3, 23, 59, 59), &days));
    // One entry stands for each distinct time, not for each day: 9:00 and 18:00 both give the
    // first day. The stack adds nothing for May 2, and May 4 is outside.
    EXPECT_EQ(days, (QList<quint32>{7, first, first, first + 2}));

    days.clear();
    ASSERT_TRUE(
        m_db.GetItemDates(COleDateTime(2023, 1, 1, 0, 0, 0), COleDateTime(2023, 12, 31, 0, 0, 0), &days));
    EXPECT_TRUE(days.isEmpty());
    EXPECT_FALSE(
        m_db.GetItemDates(COleDateTime(2023, 1, 1, 0, 0, 0), COleDateTime(2023, 12, 31, 0, 0, 0), nullptr));
}

TEST_F(SortedLists, ItemCountsPerDay)
{
    item(3, 1, 0, QStringLiteral("a"), QStringLiteral("jpg"), day(1, 9));
    item(4, 1, 0, QStringLiteral("b"), QStringLiteral("jpg"), day(1, 9));
    item(5, 1, 0, QStringLiteral("c"), QStringLiteral("jpg"), day(1, 18));
    item(6, 1, 0, QStringLiteral("d"), QStringLiteral("jpg"), day(3, 23, 59, 59));
    item(7, 1, 0, QStringLiteral("stack"), QString(), day(2), IT_STACK);
    item(8, 1, 7, QStringLiteral("page"), QStringLiteral("jpg"), day(2, 12));
    item(9, 1, 0, QStringLiteral("later"), QStringLiteral("jpg"), day(4));

    const quint32 first = quint32(COleDateTime(2024, 5, 1, 0, 0, 0).m_dt);
    QHash<quint32, int> counts;
    // Here items of the same time count singly, unlike in GetItemDates: 3, 4 and 5 make three on
    // the first day.
    ASSERT_TRUE(m_db.CountItemsPerDay(
        COleDateTime(2024, 5, 1, 0, 0, 0), COleDateTime(2024, 5, 3, 23, 59, 59), &counts));
    // The stack does not count, its page does; the fourth day lies outside.
    EXPECT_EQ(counts, (QHash<quint32, int>{{first, 3}, {first + 1, 1}, {first + 2, 1}}));
    // Each day agrees with the count of its own range.
    for (int d = 1; d <= 3; ++d) {
        ItemFilterData filter;
        filter.mode = ItemFilterData::DateRange;
        filter.from = COleDateTime(2024, 5, d, 0, 0, 0);
        filter.to = COleDateTime(2024, 5, d, 23, 59, 59);
        // Starts at -1 so that a count the call never wrote cannot agree with the table.
        int count = -1;
        ASSERT_TRUE(m_db.CountFilterItems(filter, count));
        EXPECT_EQ(count, counts.value(first + quint32(d - 1))) << d;
    }
    // A missing result table is reported as a failure.
    EXPECT_FALSE(
        m_db.CountItemsPerDay(COleDateTime(2024, 5, 1, 0, 0, 0), COleDateTime(2024, 5, 3, 0, 0, 0), nullptr));
}
