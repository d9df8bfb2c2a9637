// Item numbers in the orders the user picks in the viewer and the print dialog,
// on the one number cursor; and the days that hold items, for the calendar.
#include "platform/dao/daoquery.h"
#include "store/db/dbdatabase.h"
#include "store/records/records.h"

#include <cmath>

namespace {

constexpr int kByTitle = 0x1;
constexpr int kByDate = 0x2;
constexpr int kBySimilarity = 0x4;
constexpr int kByShake = 0x8;
constexpr int kDescending = 0x1000;

const QString kNoSortMask = QStringLiteral("SortするMaskが指定されていません。");

[[noreturn]] void throwNotOpen()
{
    throw CDaoException(DAOERR_OBJECT_INVALID, QStringLiteral("データベースが開かれていません。"));
}

// The ORDER BY keys of the title and date orders; "" for a mask without either.
// Items whose keys are all equal keep the order of their numbers, so a list
// reads the same each time it is made.
QString itemOrder(int mask)
{
    const bool desc = mask & kDescending;
    if (mask & kByTitle)
        return desc ? QStringLiteral("Title DESC,Ext DESC,ItemNo") : QStringLiteral("Title,Ext,ItemNo");
    if (mask & kByDate)
        return desc ? QStringLiteral("ItemDateTime DESC,Title DESC,Ext,ItemNo")
                    : QStringLiteral("ItemDateTime,Title,Ext,ItemNo");
    return QString();
}

} // namespace

bool CdbDatabase::FirstSortedFolderItems(qint32 folderNo, int sortMask)
{
    return Guarded([&] {
        if (!m_pNoRS)
            throwNotOpen();
        if (m_pNoRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        const QString order = itemOrder(sortMask);
        if (order.isEmpty()) {
            m_strError = kNoSortMask;
            return false;
        }
        m_pNoRS->Open(dbOpenSnapshot,
            QStringLiteral("SELECT ItemNo AS No FROM ItemMST WHERE FolderNo = ? AND MotherItemNo = 0 "
                           "ORDER BY ")
                + order,
            DaoParams{folderNo}, dbReadOnly);
        return true;
    });
}

bool CdbDatabase::ListFolderEntryNumbers(qint32 folderNo, int sortMask, std::vector<qint32>* numbers)
{
    return Guarded([&] {
        if (!IsOpen())
            throwNotOpen();
        QString order = itemOrder(sortMask);
        if (order.isEmpty())
            order = QStringLiteral("ItemNo");
        numbers->clear();
        CDaoQuery q(*this,
            QStringLiteral("SELECT ItemNo FROM ItemMST WHERE FolderNo = ? AND MotherItemNo = 0 ORDER BY ")
                + order,
            DaoParams{folderNo});
        while (q.Step())
            numbers->push_back(q.Long(0));
        return true;
    });
}

bool CdbDatabase::FirstSortedDateItems(const ItemFilterData& filter, int sortMask)
{
    return Guarded([&] {
        if (!m_pNoRS)
            throwNotOpen();
        if (m_pNoRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        const QString order = itemOrder(sortMask);
        if (order.isEmpty()) {
            m_strError = kNoSortMask;
            return false;
        }
        // Pages of stacks each on their own, the stacks themselves left out. A
        // date that is not valid binds as null, which no item's date is between.
        m_pNoRS->Open(dbOpenSnapshot,
            QStringLiteral("SELECT ItemNo AS No FROM ItemMST WHERE ItemType <> ? AND "
                           "ItemDateTime BETWEEN ? AND ? ORDER BY ")
                + order,
            DaoParams{qint32(IT_STACK), COleVariant(filter.from), COleVariant(filter.to)}, dbReadOnly);
        return true;
    });
}

bool CdbDatabase::FirstSortedHits(int sortMask)
{
    return Guarded([&] {
        if (!m_pNoRS)
            throwNotOpen();
        if (m_pNoRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        QString sql;
        if (const QString order = itemOrder(sortMask); !order.isEmpty())
            sql = QStringLiteral(
                      "SELECT ItemNo AS No FROM ItemMST WHERE ItemNo IN(SELECT ItemNo FROM SearchHit) "
                      "AND MotherItemNo = 0 ORDER BY ")
                + order;
        // The value orders take every hit whose item still exists, pages
        // included; equal values keep the order in which the hits were found.
        else if (sortMask & kBySimilarity)
            sql = QStringLiteral(
                "SELECT ItemNo AS No FROM SearchHit WHERE ItemNo IN (SELECT ItemNo FROM ItemMST) "
                "ORDER BY SimilarityVal DESC, rowid");
        else if (sortMask & kByShake)
            sql = QStringLiteral(
                "SELECT ItemNo AS No FROM SearchHit WHERE ItemNo IN(SELECT ItemNo FROM ItemMST) "
                "ORDER BY NormalTebureVal DESC, rowid");
        if (sql.isEmpty()) {
            m_strError = kNoSortMask;
            return false;
        }
        m_pNoRS->Open(dbOpenSnapshot, sql, dbReadOnly);
        return true;
    });
}

bool CdbDatabase::NextSortedItem(qint32* itemNo, bool* atEnd)
{
    return Guarded([&] {
        if (!m_pNoRS || !m_pNoRS->IsOpen()) {
            m_strError = kDbErrFirstNotRun;
            return false;
        }
        if (m_pNoRS->IsEOF()) {
            *itemNo = 0;
            *atEnd = true;
            return true;
        }
        *itemNo = m_pNoRS->m_No;
        *atEnd = false;
        m_pNoRS->MoveNext();
        return true;
    });
}

bool CdbDatabase::EndSortedItems()
{
    if (!m_pNoRS || !m_pNoRS->IsOpen()) {
        m_strError = kDbErrFirstNotRun;
        return false;
    }
    m_pNoRS->Close();
    return true;
}

bool CdbDatabase::GetItemDates(const COleDateTime& from, const COleDateTime& to, QList<quint32>* days)
{
    if (!days)
        return false;
    return Guarded([&] {
        // One entry per distinct date and time, so a day holding items of three
        // different times is listed three times.
        CdbDtRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT ItemDateTime AS Dt FROM ItemMST WHERE ItemType <> ? AND "
                           "ItemDateTime BETWEEN ? AND ? GROUP BY ItemDateTime ORDER BY ItemDateTime"),
            DaoParams{qint32(IT_STACK), COleVariant(from), COleVariant(to)}, dbReadOnly);
        for (; !rs.IsEOF(); rs.MoveNext())
            days->append(quint32(qint64(std::trunc(rs.m_Dt.m_dt))));
        return true;
    });
}

bool CdbDatabase::CountItemsPerDay(
    const COleDateTime& from, const COleDateTime& to, QHash<quint32, int>* counts)
{
    if (!counts)
        return false;
    return Guarded([&] {
        CdbDtRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT ItemDateTime AS Dt FROM ItemMST WHERE ItemType <> ? AND ItemDateTime "
                           "BETWEEN ? AND ?"),
            DaoParams{qint32(IT_STACK), COleVariant(from), COleVariant(to)}, dbReadOnly);
        for (; !rs.IsEOF(); rs.MoveNext())
            ++(*counts)[quint32(qint64(std::trunc(rs.m_Dt.m_dt)))];
        return true;
    });
}
