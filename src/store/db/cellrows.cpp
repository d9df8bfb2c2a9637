#include "store/db/cellrows.h"

#include "platform/dao/daoquery.h"
#include "store/db/dbdatabase.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

#include <QSet>
#include <algorithm>

namespace {

// The most numbers one "IN (?, ...)" list takes; a longer list is read in
// turns, as SQLite binds a bounded number of parameters to one statement.
constexpr qsizetype kChunk = 500;

// "?, ?, ?" for count numbers.
QString Marks(qsizetype count)
{
    QString marks;
    marks.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i)
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return marks;
}

DaoParams Numbers(const QList<qint32>& itemNos, qsizetype from, qsizetype count)
{
    DaoParams params;
    params.reserve(count);
    for (qsizetype i = from; i < from + count; ++i)
        params.append(itemNos[i]);
    return params;
}

} // namespace

bool ReadThumbnails(CdbDatabase& db, const QList<qint32>& itemNos, QList<ThumbData>& rows)
{
    rows.clear();
    return db.Guarded([&] {
        for (qsizetype from = 0; from < itemNos.size(); from += kChunk) {
            const qsizetype count = std::min(kChunk, itemNos.size() - from);
            CDaoQuery q(db,
                QStringLiteral(
                    "SELECT ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData FROM ThumbMST "
                    "WHERE ItemNo IN (")
                    + Marks(count) + QStringLiteral(") ORDER BY ItemNo, rowid"),
                Numbers(itemNos, from, count));
            while (q.Step()) {
                ThumbData& thumb = rows.emplace_back();
                thumb.ItemNo = q.Long(0);
                thumb.ThumbDateTime = q.Date(1);
                thumb.ThumbSizeX = q.Long(2);
                thumb.ThumbSizeY = q.Long(3);
                thumb.ThumbData = q.Binary(4);
            }
        }
        // Each turn is in item order, an item's rows in the order of the rows;
        // the whole is put in order when there were more, a number asked in two
        // turns kept once.
        if (itemNos.size() > kChunk) {
            std::stable_sort(rows.begin(), rows.end(),
                [](const ThumbData& a, const ThumbData& b) { return a.ItemNo < b.ItemNo; });
            rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const ThumbData& a, const ThumbData& b) { return a.ItemNo == b.ItemNo; }),
                rows.end());
        }
        return true;
    });
}

bool ReadStackPageThumbnails(
    CdbDatabase& db, const QList<StackPage>& stacks, QHash<qint32, ThumbData>& thumbs)
{
    thumbs.clear();
    // Two numbers a stack.
    constexpr qsizetype kStacks = kChunk / 2;
    return db.Guarded([&] {
        for (qsizetype from = 0; from < stacks.size(); from += kStacks) {
            const qsizetype count = std::min(kStacks, stacks.size() - from);
            QString pairs;
            DaoParams params;
            params.reserve(count * 2);
            for (qsizetype i = from; i < from + count; ++i) {
                pairs += i > from ? QStringLiteral(", (?, ?)") : QStringLiteral("(?, ?)");
                params << COleVariant(stacks[i].stackNo) << COleVariant(stacks[i].pageNo);
            }
            // The first page row of each pair and that page's first thumbnail
            // row, as the page and then its thumbnail are looked up one by one.
            // The pairs come first in the join, so that each finds its page
            // through the index of the stacks' pages.
            CDaoQuery q(db,
                QStringLiteral("WITH asked(stackNo, pageNo) AS (VALUES ") + pairs
                    + QStringLiteral(
                        ") SELECT ItemMST.MotherItemNo, ThumbMST.ItemNo, ThumbMST.ThumbDateTime, "
                        "ThumbMST.ThumbSizeX, ThumbMST.ThumbSizeY, ThumbMST.ThumbData FROM asked "
                        "CROSS JOIN ItemMST ON ItemMST.MotherItemNo = asked.stackNo AND "
                        "ItemMST.PageNo = asked.pageNo LEFT JOIN ThumbMST ON ThumbMST.ItemNo = "
                        "ItemMST.ItemNo WHERE ItemMST.MotherItemNo > 0 ORDER BY "
                        "ItemMST.MotherItemNo, ItemMST.PageNo, ItemMST.ItemNo, ThumbMST.rowid"),
                params);
            QSet<qint32> seen;
            while (q.Step()) {
                const qint32 stackNo = q.Long(0);
                if (seen.contains(stackNo))
                    continue;
                seen.insert(stackNo);
                if (q.IsNull(1))
                    continue;
                ThumbData& thumb = thumbs[stackNo];
                thumb.ItemNo = q.Long(1);
                thumb.ThumbDateTime = q.Date(2);
                thumb.ThumbSizeX = q.Long(3);
                thumb.ThumbSizeY = q.Long(4);
                thumb.ThumbData = q.Binary(5);
            }
        }
        return true;
    });
}

bool ReadItemsWithText(CdbDatabase& db, const QList<qint32>& itemNos, QList<qint32>& withText)
{
    withText.clear();
    return db.Guarded([&] {
        for (qsizetype from = 0; from < itemNos.size(); from += kChunk) {
            const qsizetype count = std::min(kChunk, itemNos.size() - from);
            CdbNoRecordset rs(&db);
            rs.Open(dbOpenSnapshot,
                QStringLiteral("SELECT DISTINCT ItemNo AS No FROM TextMST WHERE ItemNo IN (") + Marks(count)
                    + QStringLiteral(") ORDER BY ItemNo"),
                Numbers(itemNos, from, count), dbReadOnly);
            for (; !rs.IsEOF(); rs.MoveNext())
                withText.append(rs.m_No);
        }
        if (itemNos.size() > kChunk) {
            std::sort(withText.begin(), withText.end());
            withText.erase(std::unique(withText.begin(), withText.end()), withText.end());
        }
        return true;
    });
}
