// The two search tables of an album: SearchWork, the candidates of the search
// step being run, and SearchHit, the result of the last search. The searches
// themselves run elsewhere; they fill SearchWork here, walk its items and record
// each hit. Every change made of several statements runs in one transaction, so
// a failure leaves both tables as they were before the call.
#include "platform/dao/daoquery.h"
#include "store/db/dbdatabase.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/services/textsearchdata.h"

#include <algorithm>

namespace {

const QString kItemsOfWork
    = QStringLiteral("SELECT * FROM ItemMST WHERE ItemMST.ItemNo IN(SELECT ItemNo FROM SearchWork) "
                     "ORDER BY ItemMST.FolderNo, ItemMST.ItemNo");
const QString kDropWorkNotIn
    = QStringLiteral("DELETE FROM SearchWork WHERE ItemNo NOT IN(SELECT ItemNo FROM ItemMST WHERE ");

[[noreturn]] void throwNotOpen()
{
    throw CDaoException(DAOERR_OBJECT_INVALID, QStringLiteral("データベースが開かれていません。"));
}

// A condition with its parameters.
struct Condition {
    QString sql;
    DaoParams params;
};

// "column IN(?,...)" over the values; an empty list matches nothing.
Condition inList(const QString& column, const DaoParams& values)
{
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    return {column + QStringLiteral(" IN(") + marks.join(u',') + u')', values};
}

Condition folderCondition(const QList<quint32>& folderNos)
{
    DaoParams values;
    for (quint32 no : folderNos)
        values << COleVariant(qint64(no));
    return inList(QStringLiteral("FolderNo"), values);
}

Condition extensionCondition(const QStringList& extensions)
{
    // Ext holds the stored form of the texts. An extension names the kind of
    // file whatever the case of its letters ("JPG" from a camera, "jpg" from
    // elsewhere), as the item filter has it.
    DaoParams values;
    for (const QString& ext : extensions)
        values << COleVariant(EncodeDbText(ext));
    return inList(QStringLiteral("Ext COLLATE NOCASE"), values);
}

Condition typeCondition(const TextSearchData& criteria)
{
    return {criteria.excludeItemType ? QStringLiteral("ItemType <> ?") : QStringLiteral("ItemType = ?"),
        DaoParams{criteria.itemType}};
}

// A date that is not valid binds as null, which no item's date is between.
Condition dateCondition(const QDateTime& from, const QDateTime& to)
{
    return {QStringLiteral("ItemDateTime BETWEEN ? AND ?"),
        DaoParams{COleVariant(COleDateTime(from)), COleVariant(COleDateTime(to))}};
}

// The conditions joined by " AND ", with their parameters in order.
Condition allOf(const QList<Condition>& conditions)
{
    Condition out;
    QStringList parts;
    for (const Condition& c : conditions) {
        parts << c.sql;
        out.params << c.params;
    }
    out.sql = parts.join(QStringLiteral(" AND "));
    return out;
}

// The items of one folder that the text search's conditions select.
Condition workCondition(const TextSearchData& criteria, qint32 folderNo)
{
    QList<Condition> conditions{{QStringLiteral("FolderNo = ?"), DaoParams{folderNo}}};
    if (criteria.conditions & TextSearchData::ConditionExtensions)
        conditions << extensionCondition(criteria.extensions);
    if (criteria.conditions & TextSearchData::ConditionItemType)
        conditions << typeCondition(criteria);
    if (criteria.conditions & TextSearchData::ConditionDateRange)
        conditions << dateCondition(criteria.from, criteria.to);
    return allOf(conditions);
}

} // namespace

bool CdbDatabase::ClearSearchHits()
{
    return Guarded([&] {
        Execute(QStringLiteral("DELETE FROM SearchHit"));
        return true;
    });
}

int CdbDatabase::CountSearchWork()
{
    int count = 0;
    // A failure leaves the count at 0, which is this member's answer then.
    (void)Guarded([&] {
        CdbNoRecordset rs(this);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT COUNT(*) AS No FROM SearchWork"), dbReadOnly);
        count = rs.IsEOF() || rs.IsFieldNull(&rs.m_No) ? 0 : rs.m_No;
        return true;
    });
    return count;
}

bool CdbDatabase::FillSearchWork(const TextSearchData& criteria, qint32 folderNo)
{
    const Condition where = workCondition(criteria, folderNo);
    return GuardedTrans([&] {
        Execute(QStringLiteral("DELETE FROM SearchWork"));
        Execute(
            QStringLiteral("INSERT INTO SearchWork(ItemNo) SELECT ItemNo FROM ItemMST WHERE ") + where.sql,
            where.params);
        return true;
    });
}

bool CdbDatabase::NarrowSearchWork(const TextSearchData& criteria)
{
    QList<Condition> keep;
    if (!criteria.folderNos.isEmpty())
        keep << folderCondition(criteria.folderNos);
    if (criteria.conditions & TextSearchData::ConditionExtensions)
        keep << extensionCondition(criteria.extensions);
    if (criteria.conditions & TextSearchData::ConditionItemType)
        keep << typeCondition(criteria);
    if (criteria.conditions & TextSearchData::ConditionDateRange)
        keep << dateCondition(criteria.from, criteria.to);
    return GuardedTrans([&] {
        Execute(QStringLiteral("DELETE FROM SearchWork"));
        Execute(QStringLiteral("INSERT INTO SearchWork(ItemNo) SELECT ItemNo FROM SearchHit"));
        Execute(QStringLiteral("DELETE FROM SearchHit"));
        for (const Condition& c : keep)
            Execute(kDropWorkNotIn + c.sql + u')', c.params);
        return true;
    });
}

bool CdbDatabase::AddStackRelativesToHits()
{
    return GuardedTrans([&] {
        // The stacks of the pages that are hits, once each ...
        Execute(QStringLiteral("INSERT INTO SearchHit(ItemNo, ExtFlag) SELECT MotherItemNo, 0 FROM ItemMST "
                               "WHERE MotherItemNo <> 0 "
                               "AND ItemNo IN(SELECT ItemNo FROM SearchHit) AND MotherItemNo NOT IN(SELECT "
                               "ItemNo FROM SearchHit) "
                               "GROUP BY MotherItemNo"));
        // ... then the pages of every stack that is a hit, those just added
        // included: a hit on one page brings in its whole stack.
        Execute(QStringLiteral("INSERT INTO SearchHit(ItemNo, ExtFlag) SELECT ItemNo, 0 FROM ItemMST "
                               "WHERE ItemNo NOT IN(SELECT ItemNo FROM SearchHit) "
                               "AND MotherItemNo IN(SELECT ItemNo FROM SearchHit)"));
        return true;
    });
}

bool CdbDatabase::FirstSearchText()
{
    return Guarded([&] {
        if (!m_pItemTextRS)
            throwNotOpen();
        // The join also yields the candidates without a text row.
        m_pItemTextRS->Open(dbOpenSnapshot,
            QStringLiteral("SELECT * FROM ItemMST LEFT JOIN TextMST ON ItemMST.ItemNo = TextMST.ItemNo "
                           "WHERE ItemMST.ItemNo IN(SELECT ItemNo FROM SearchWork) "
                           "ORDER BY ItemMST.FolderNo, ItemMST.ItemNo"),
            dbReadOnly);
        return true;
    });
}

bool CdbDatabase::NextSearchText(ItemData& item, ItemTextData& text, bool& atEnd)
{
    return Guarded([&] {
        if (!m_pItemTextRS || !m_pItemTextRS->IsOpen()) {
            m_strError = kDbErrFirstNotRun;
            return false;
        }
        if (m_pItemTextRS->IsEOF()) {
            item.ItemNo = 0;
            atEnd = true;
        } else {
            ReadItemTextRecord(*m_pItemTextRS, item, text);
            atEnd = false;
            m_pItemTextRS->MoveNext();
        }
        DecodeItemData(item);
        return true;
    });
}

bool CdbDatabase::EndSearchText()
{
    if (m_pItemTextRS)
        m_pItemTextRS->Close();
    return true;
}

bool CdbDatabase::ForEachSearchText(
    const TextSearchData* criteria, qint32 folderNo, const std::function<bool(const SearchTextRow&)>& each)
{
    return Guarded([&] {
        if (!m_pItemTextRS)
            throwNotOpen();
        // Only the columns the match reads, walked where they land: the whole
        // rows with their text rows, copied before the first was looked at,
        // made most of a search's time.
        const QString columns
            = QStringLiteral("SELECT ItemNo, ItemType, Title, Ext, Creator, Comment FROM ItemMST ");
        Condition where;
        if (criteria) {
            where = workCondition(*criteria, folderNo);
            where.sql = columns + QStringLiteral("WHERE ") + where.sql + QStringLiteral(" ORDER BY ItemNo");
        } else {
            where.sql = columns
                + QStringLiteral("WHERE ItemNo IN(SELECT ItemNo FROM SearchWork) ORDER BY FolderNo, ItemNo");
        }
        CDaoQuery query(*this, where.sql, where.params);
        SearchTextRow row;
        while (query.Step()) {
            row.ItemNo = query.Long(0);
            row.ItemType = query.Long(1);
            row.Title = DecodeDbText(query.Text(2));
            row.Ext = DecodeDbText(query.Text(3));
            row.Creator = DecodeDbText(query.Text(4));
            row.Comment = DecodeDbText(query.Text(5));
            if (!each(row))
                break;
        }
        return true;
    });
}

bool CdbDatabase::AddSearchHit(qint32 itemNo)
{
    return Guarded([&] {
        Execute(QStringLiteral("INSERT INTO SearchHit(ItemNo, ExtFlag) VALUES (?, 1)"), DaoParams{itemNo});
        return true;
    });
}

bool CdbDatabase::AddSearchHits(const QList<qint32>& itemNos)
{
    constexpr qsizetype kRows = 250;
    for (qsizetype from = 0; from < itemNos.size(); from += kRows) {
        const qsizetype count = std::min(kRows, itemNos.size() - from);
        QString sql = QStringLiteral("INSERT INTO SearchHit(ItemNo, ExtFlag) VALUES (?, 1)");
        DaoParams params{itemNos[from]};
        for (qsizetype i = 1; i < count; ++i) {
            sql += QStringLiteral(",(?, 1)");
            params << itemNos[from + i];
        }
        // Under a savepoint, so that a statement that fails part way leaves
        // none of its rows and they can be tried one by one.
        const bool whole = Guarded([&] {
            Execute(QStringLiteral("SAVEPOINT SearchHits"));
            try {
                Execute(sql, params);
            } catch (...) {
                Execute(QStringLiteral("ROLLBACK TO SearchHits"));
                Execute(QStringLiteral("RELEASE SearchHits"));
                throw;
            }
            Execute(QStringLiteral("RELEASE SearchHits"));
            return true;
        });
        if (whole)
            continue;
        for (qsizetype i = 0; i < count; ++i)
            if (!AddSearchHit(itemNos[from + i]))
                return false;
    }
    return true;
}

bool CdbDatabase::FirstSimilarTargets(const SearchTargetData& target)
{
    QList<Condition> conditions;
    if (target.scope == SearchTargetData::WithinPreviousResult)
        conditions << Condition{QStringLiteral("ItemNo IN(SELECT ItemNo FROM SearchHit)"), {}};
    if (target.flags & SearchTargetData::FlagFolders)
        conditions << folderCondition(target.folderNos);
    if (target.flags & SearchTargetData::FlagDateRange)
        conditions << dateCondition(target.from, target.to);
    const Condition where = allOf(conditions);
    const bool noCandidates = (target.flags & SearchTargetData::FlagFolders) && target.folderNos.isEmpty();
    return GuardedTrans([&] {
        if (!m_pItemRS)
            throwNotOpen();
        if (m_pItemRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        Execute(QStringLiteral("DELETE FROM SearchWork"));
        if (!noCandidates)
            Execute(QStringLiteral("INSERT INTO SearchWork(ItemNo) SELECT ItemNo FROM ItemMST")
                    + (where.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql),
                where.params);
        // Only now: a search within the previous result has just read it.
        Execute(QStringLiteral("DELETE FROM SearchHit"));
        return true;
    });
}

bool CdbDatabase::FirstSearchWorkItem()
{
    return Guarded([&] {
        if (!m_pItemRS)
            throwNotOpen();
        if (m_pItemRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        m_pItemRS->Open(dbOpenSnapshot, kItemsOfWork, dbReadOnly);
        return true;
    });
}

bool CdbDatabase::NextSearchWorkItem(ItemData& item, bool& atEnd)
{
    return Guarded([&] {
        if (!m_pItemRS || !m_pItemRS->IsOpen()) {
            m_strError = kDbErrFirstNotRun;
            return false;
        }
        if (m_pItemRS->IsEOF()) {
            item.ItemNo = 0;
            atEnd = true;
        } else {
            ReadItemRecord(*m_pItemRS, item);
            atEnd = false;
            m_pItemRS->MoveNext();
        }
        DecodeItemData(item);
        return true;
    });
}

bool CdbDatabase::EndSearchWorkItems()
{
    if (m_pItemRS)
        m_pItemRS->Close();
    return true;
}

bool CdbDatabase::AddSimilarityHit(qint32 itemNo, double similarity)
{
    return Guarded([&] {
        Execute(QStringLiteral("INSERT INTO SearchHit(ItemNo, SimilarityVal, ExtFlag, NormalTebureVal, "
                               "NormalPinbokeVal) VALUES (?, ?, 1, -1.0, -1.0)"),
            DaoParams{itemNo, similarity});
        return true;
    });
}

bool CdbDatabase::AddBlurHit(qint32 itemNo, double shake, double defocus)
{
    return Guarded([&] {
        Execute(QStringLiteral("INSERT INTO SearchHit(ItemNo, SimilarityVal, ExtFlag, NormalTebureVal, "
                               "NormalPinbokeVal) VALUES (?, -1.0, 1, ?, ?)"),
            DaoParams{itemNo, shake, defocus});
        return true;
    });
}

bool CdbDatabase::FirstFavoriteTargets(const QList<quint32>& folderNos)
{
    const Condition folders = folderCondition(folderNos);
    return GuardedTrans([&] {
        if (!m_pItemRS)
            throwNotOpen();
        if (m_pItemRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        Execute(QStringLiteral("DELETE FROM SearchWork"));
        if (!folderNos.isEmpty())
            Execute(QStringLiteral("INSERT INTO SearchWork(ItemNo) SELECT ItemNo FROM ItemMST WHERE ")
                    + folders.sql,
                folders.params);
        Execute(QStringLiteral("DELETE FROM SearchHit"));
        return true;
    });
}

bool CdbDatabase::FirstFavoriteItem()
{
    return FirstSearchWorkItem();
}

bool CdbDatabase::NextFavoriteItem(ItemData& item, bool& atEnd)
{
    return NextSearchWorkItem(item, atEnd);
}

bool CdbDatabase::EndFavoriteItems()
{
    return EndSearchWorkItems();
}

bool CdbDatabase::IsSimilarHit(qint32 itemNo, int percent)
{
    // The search records a similarity that falls short of the threshold by less
    // than 1e-8 (0.8499999999 at 85) as a hit; it is shown as one too.
    return Guarded([&] {
        CdbSearchHitRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT * FROM SearchHit WHERE ItemNo = ? AND SimilarityVal + 0.00000001 >= ?"),
            DaoParams{itemNo, percent / 100.0}, dbReadOnly);
        return !rs.IsEOF();
    });
}

bool CdbDatabase::IsBlurHit(qint32 itemNo, int threshold)
{
    return Guarded([&] {
        CdbSearchHitRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT * FROM SearchHit WHERE ItemNo = ? AND NormalTebureVal > ?"),
            DaoParams{itemNo, double(threshold)}, dbReadOnly);
        return !rs.IsEOF();
    });
}

bool CdbDatabase::ItemExists(qint32 itemNo)
{
    return Guarded([&] {
        CdbNoRecordset rs(this);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT ItemNo AS No FROM ItemMST WHERE ItemNo = ?"),
            DaoParams{itemNo}, dbReadOnly);
        return !rs.IsEOF();
    });
}
