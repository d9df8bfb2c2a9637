// Thumbnail and position rows of items.
#include "platform/dao/daorecordset.h"
#include "platform/dao/daoworkspace.h"
#include "store/db/albumdbfiles.h"
#include "store/db/cellrows.h"
#include "store/db/dbdatabase.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/system/userfolders.h"
#include "support/albumtestbase.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Holds the raw reads and the sample record that the thumbnail and position tests share.
class ThumbRows : public AlbumDbTest
{
protected:
    qint64 number(const QString& sql)
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenSnapshot, sql);
        return rs.GetFieldValue(0).ToInt64();
    }
    // "item:x,y" of every position row, in item order.
    QString positions()
    {
        CDaoRecordset rs(&m_db);
        // The inner SELECT puts the rows in item order before they are joined, so the result does
        // not depend on the order in which they were written.
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT group_concat(ItemNo || ':' || ThumbPosX || ',' || ThumbPosY, ' ') "
                           "FROM (SELECT * FROM ThumbPos ORDER BY ItemNo)"));
        return rs.GetFieldValue(0).ToString();
    }

    // Every record gets the same date; a test that needs to tell two dates apart must change one
    // afterwards.
    static ThumbData makeThumb(qint32 no, qint32 cx, qint32 cy, const QByteArray& bytes)
    {
        ThumbData t;
        t.ItemNo = no;
        t.ThumbDateTime = COleDateTime(2024, 3, 4, 5, 6, 7);
        t.ThumbSizeX = cx;
        t.ThumbSizeY = cy;
        t.ThumbData = bytes;
        return t;
    }
};

} // namespace

TEST_F(ThumbRows, ThumbnailRoundTripAndMissingRow)
{
    // Bytes beyond the 32 KiB that older readers preallocated, with zero bytes.
    QByteArray big(70000, '\0');
    // The product is cut to one byte, so the pattern runs through all 256 values and starts again.
    // A zero byte occurs at 0, 256, 512 and so on, where a reader that treats the data as a C
    // string would stop.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    ASSERT_TRUE(m_db.AddThumbnail(makeThumb(4, 210, 140, big)));
    // A row with no bytes is still a row: below, found must be true for it while the data is
    // empty.
    ASSERT_TRUE(m_db.AddThumbnail(makeThumb(5, 1, 1, QByteArray())));

    ThumbData got;
    got.ItemNo = 4;
    bool found = false;
    ASSERT_TRUE(m_db.GetThumbnail(got, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(got.ThumbDateTime, COleDateTime(2024, 3, 4, 5, 6, 7));
    EXPECT_EQ(got.ThumbSizeX, 210);
    EXPECT_EQ(got.ThumbSizeY, 140);
    EXPECT_EQ(got.ThumbData, big);
    got.ItemNo = 5;
    ASSERT_TRUE(m_db.GetThumbnail(got, found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(got.ThumbData.isEmpty());

    // Filled in beforehand to show what a missing row does to the record: the sizes and the bytes
    // are cleared, the number and the date are kept.
    ThumbData missing = makeThumb(6, 9, 9, QByteArray("x"));
    const COleDateTime date = missing.ThumbDateTime;
    ASSERT_TRUE(m_db.GetThumbnail(missing, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(missing.ItemNo, 6);
    EXPECT_EQ(missing.ThumbDateTime, date);
    EXPECT_EQ(missing.ThumbSizeX, 0);
    EXPECT_EQ(missing.ThumbSizeY, 0);
    EXPECT_TRUE(missing.ThumbData.isEmpty());

    bool has = false;
    ASSERT_TRUE(m_db.HasThumbnail(4, has));
    EXPECT_TRUE(has);
    ASSERT_TRUE(m_db.DeleteThumbnail(4));
    ASSERT_TRUE(m_db.HasThumbnail(4, has));
    EXPECT_FALSE(has);
    EXPECT_TRUE(m_db.DeleteThumbnail(4)) << "deleting what is not there is no failure";
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM ThumbMST")), 1);
}

// The cells that come into sight together read their rows in one go: the rows
// of the numbers asked, in item order, as the one-item reads give them; the
// numbers without a row left out; lists longer than one statement takes; and
// the text marks of the same cells.
TEST_F(ThumbRows, ManyItemsReadTogether)
{
    // One transaction spans the 1029 thumbnails and 120 texts, so they are committed together and
    // not row by row.
    m_db.m_pWorkspace->BeginTrans();
    for (qint32 no = 1; no <= 1200; ++no)
        if (no % 7 != 0) {
            // Size and bytes depend on the number, so a row returned for the wrong item is
            // noticed. Multiples of 7 get no thumbnail.
            ASSERT_TRUE(m_db.AddThumbnail(makeThumb(no, 100 + no % 50, 60, QByteArray::number(no * 31))));
        }
    // Texts go to 3, 13, 23 and so on, whether or not the item has a thumbnail: 63 has a text but
    // no thumbnail row.
    for (qint32 no = 3; no <= 1200; no += 10)
        ASSERT_TRUE(m_db.SetItemText({no, COleDateTime(2024, 1, 2, 3, 4, 5), QStringLiteral("t")}));
    m_db.m_pWorkspace->CommitTrans();

    struct Case {
        const char* name;
        QList<qint32> asked;
    };
    QList<qint32> all, reversed;
    // Runs past 1200, so the long lists also ask for a hundred numbers that have no row at all.
    for (qint32 no = 1300; no >= 1; --no)
        reversed.append(no);
    for (qint32 no = 1; no <= 1300; ++no)
        all.append(no);
    // For the mixed page the expected thumbnails are 3, 8, 9: 7 and 21 were left out, 2000 does
    // not exist, and the second 3 must not give a second row. Of these items only 3 has a text.
    const Case cases[]{{"none", {}}, {"one", {5}}, {"one without a row", {14}},
        {"a page, out of order, twice", {9, 3, 7, 21, 3, 8, 2000}},
        {"more than one statement takes", reversed}, {"every number", all}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ThumbData> rows;
        ASSERT_TRUE(ReadThumbnails(m_db, c.asked, rows)) << qPrintable(m_db.m_strError);
        // Works out the answer from the rule by which the rows were written: existing numbers,
        // each once, in rising order.
        QList<qint32> expected;
        for (const qint32 no : c.asked)
            if (no <= 1200 && no % 7 != 0 && !expected.contains(no))
                expected.append(no);
        std::sort(expected.begin(), expected.end());
        // Must be an ASSERT, as the loop below uses the same index for both lists.
        ASSERT_EQ(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            ThumbData one;
            one.ItemNo = expected[i];
            bool found = false;
            ASSERT_TRUE(m_db.GetThumbnail(one, found));
            ASSERT_EQ(rows[i].ItemNo, expected[i]);
            EXPECT_EQ(rows[i].ThumbDateTime, one.ThumbDateTime);
            EXPECT_EQ(rows[i].ThumbSizeX, one.ThumbSizeX);
            EXPECT_EQ(rows[i].ThumbSizeY, one.ThumbSizeY);
            EXPECT_EQ(rows[i].ThumbData, one.ThumbData);
        }

        QList<qint32> withText;
        ASSERT_TRUE(ReadItemsWithText(m_db, c.asked, withText)) << qPrintable(m_db.m_strError);
        QList<qint32> texts;
        // Starts from the numbers asked and not from the thumbnails found, because a text mark
        // does not need a thumbnail row.
        for (const qint32 no : c.asked)
            if (no <= 1200 && no % 10 == 3 && !texts.contains(no))
                texts.append(no);
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(withText, texts);
    }
}

TEST_F(ThumbRows, UpdateThumbnailWritesWhatTheMaskSelects)
{
    const ThumbData old = makeThumb(4, 100, 50, QByteArray("old"));
    ThumbData fresh = makeThumb(4, 200, 80, QByteArray("new bytes"));
    fresh.ThumbDateTime = COleDateTime(2025, 1, 2, 3, 4, 5);

    struct Case {
        quint32 mask;
        bool date, size, bytes;
    };
    // The cases pin down the bits: 0x8 writes the bytes, 0x4 the date, 0x2 both sizes. 0x6 is 0x4
    // + 0x2 and so writes date and sizes but no bytes. 0x1 selects none of them, and the call
    // still succeeds on an existing row.
    const Case cases[] = {
        {0x8, false, false, true},
        {0x6, true, true, false},
        {0x4, true, false, false},
        {0x2, false, true, false},
        {0xE, true, true, true},
        {0x1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Each case starts from the old row again, so that nothing written under an earlier mask
        // remains. In the first round there is no row to delete, which is no failure.
        ASSERT_TRUE(m_db.DeleteThumbnail(4));
        ASSERT_TRUE(m_db.AddThumbnail(old));
        ASSERT_TRUE(m_db.UpdateThumbnail(fresh, c.mask)) << qPrintable(m_db.m_strError);
        ThumbData got;
        got.ItemNo = 4;
        bool found = false;
        ASSERT_TRUE(m_db.GetThumbnail(got, found));
        EXPECT_EQ(got.ThumbDateTime, (c.date ? fresh : old).ThumbDateTime);
        EXPECT_EQ(got.ThumbSizeX, (c.size ? fresh : old).ThumbSizeX);
        EXPECT_EQ(got.ThumbSizeY, (c.size ? fresh : old).ThumbSizeY);
        EXPECT_EQ(got.ThumbData, (c.bytes ? fresh : old).ThumbData);
    }

    m_db.m_strError = QStringLiteral("earlier");
    fresh.ItemNo = 99;
    // An update never adds a row. For an item without one it fails and leaves the last error text
    // alone.
    EXPECT_FALSE(m_db.UpdateThumbnail(fresh, 0xE));
    EXPECT_EQ(m_db.m_strError, QStringLiteral("earlier"));
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM ThumbMST")), 1);
}

TEST_F(ThumbRows, PositionRows)
{
    ThumbPosData pos{7, 10, 20};
    ASSERT_TRUE(m_db.SetThumbPos(pos));
    pos.ThumbPosX = 30;
    pos.ThumbPosY = -40;
    // Setting a position a second time replaces the first; two rows would show up as two entries
    // in positions().
    ASSERT_TRUE(m_db.SetThumbPos(pos));
    EXPECT_EQ(positions(), QStringLiteral("7:30,-40"));

    ThumbPosData got{7, 0, 0};
    bool found = false;
    ASSERT_TRUE(m_db.GetThumbPos(got, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(got.ThumbPosX, 30);
    EXPECT_EQ(got.ThumbPosY, -40);

    // Unlike a missing thumbnail, which clears the sizes, a missing position leaves the given
    // coordinates untouched.
    ThumbPosData none{8, 5, 6};
    ASSERT_TRUE(m_db.GetThumbPos(none, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(none.ThumbPosX, 5);
    EXPECT_EQ(none.ThumbPosY, 6);

    ASSERT_TRUE(m_db.AddThumbPos({8, 1, 2}));
    ASSERT_TRUE(m_db.DeleteThumbPos(7));
    EXPECT_EQ(positions(), QStringLiteral("8:1,2"));
}

TEST_F(ThumbRows, MoveThumbPosChangesAllOrNothing)
{
    for (qint32 no : {1, 3, 4})
        ASSERT_TRUE(m_db.AddThumbPos({no, 0, 0}));
    // Item 2 has no row on purpose of the check below: it gets none, and the entry after it is
    // still applied.
    const ThumbPosData moves[] = {{1, 11, 12}, {2, 21, 22}, {3, 31, 32}};
    ASSERT_TRUE(m_db.MoveThumbPos(moves, 3));
    EXPECT_EQ(positions(), QStringLiteral("1:11,12 3:31,32 4:0,0")) << "an item without a row is passed over";

    // A failure on the last entry takes back the ones before it.
    m_db.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ThumbPos WHEN NEW.ItemNo = 4 "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const ThumbPosData more[] = {{1, 100, 100}, {3, 300, 300}, {4, 400, 400}};
    EXPECT_FALSE(m_db.MoveThumbPos(more, 3));
    EXPECT_TRUE(m_db.m_strError.contains(QStringLiteral("refused"))) << qPrintable(m_db.m_strError);
    EXPECT_EQ(positions(), QStringLiteral("1:11,12 3:31,32 4:0,0"));
    // The failed move must also have closed its transaction, or later writes would fall into one
    // that nobody commits.
    EXPECT_EQ(m_db.m_pWorkspace->GetTransactionDepth(), 0);
}
