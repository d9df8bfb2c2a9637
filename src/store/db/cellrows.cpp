#include "store/db/cellrows.h"

#include "store/db/dbdatabase.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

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
            CdbThumbRecordset rs(&db);
            rs.Open(dbOpenSnapshot,
                QStringLiteral("SELECT * FROM ThumbMST WHERE ItemNo IN (") + Marks(count)
                    + QStringLiteral(") ORDER BY ItemNo"),
                Numbers(itemNos, from, count), dbReadOnly);
            for (; !rs.IsEOF(); rs.MoveNext()) {
                ThumbData thumb;
                thumb.ItemNo = rs.m_ItemNo;
                thumb.ThumbDateTime = rs.m_ThumbDateTime;
                thumb.ThumbSizeX = rs.m_ThumbSizeX;
                thumb.ThumbSizeY = rs.m_ThumbSizeY;
                thumb.ThumbData = rs.m_ThumbData;
                rows.append(std::move(thumb));
            }
        }
        // Each turn is in item order; the whole is put in order when there were
        // more, a number asked in two turns kept once.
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
