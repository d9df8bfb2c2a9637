// The item list views: one list of displayed entries per folder, search result,
// stack or filter, read row by row. The folder and search views read three
// result sets once and merge them (entries, the pages the stacks show, the stack
// sizes) instead of querying each stack; the thumbnail bytes are never read here.
#include "store/db/dbdatabase.h"
#include "store/db/dbdatabase_rows_p.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

namespace {

// Every entry of a list: the item's row with the header of its thumbnail row and
// its position row, read in the one pass (the first position row, as a lookup
// of the item's position finds it).
const QString kEntryColumns = QStringLiteral(
    "SELECT ItemMST.*, ThumbMST.ItemNo, ThumbMST.ThumbDateTime, ThumbMST.ThumbSizeX, ThumbMST.ThumbSizeY, "
    "ThumbPos.ItemNo AS PosItemNo, ThumbPos.ThumbPosX, ThumbPos.ThumbPosY");
const QString kEntryTables
    = QStringLiteral(" FROM ItemMST LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo "
                     "LEFT JOIN ThumbPos ON ThumbPos.rowid = (SELECT MIN(rowid) FROM ThumbPos AS pos2 "
                     "WHERE pos2.ItemNo = ItemMST.ItemNo) ");
const QString kEntrySelect = kEntryColumns + kEntryTables;
// The same with the thumbnail's bytes, for a list that draws every cell.
const QString kEntryWithDataSelect = kEntryColumns + QStringLiteral(", ThumbMST.ThumbData") + kEntryTables;
// The pages that their stacks show (the stack row's PageNo is its current page).
const QString kShownPageTest
    = QStringLiteral("AND ItemMST.MotherItemNo <> 0 AND EXISTS (SELECT * FROM ItemMST AS item2 "
                     "WHERE ItemMST.MotherItemNo = item2.ItemNo AND ItemMST.PageNo = item2.PageNo) ORDER BY "
                     "ItemMST.MotherItemNo");
const QString kStackSizeSelect = QStringLiteral(
    "SELECT ItemMST.MotherItemNo AS ItemNo, Count(ItemMST.FolderNo) AS Count, MAX(ThumbSizeX) AS X, "
    "MAX(ThumbSizeY) AS Y FROM ItemMST LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo ");
const QString kStackSizeTail = QStringLiteral(
    "AND ItemMST.MotherItemNo <> 0 GROUP BY ItemMST.MotherItemNo ORDER BY ItemMST.MotherItemNo");
const QString kHitItems = QStringLiteral("SELECT ItemNo FROM SearchHit");

[[noreturn]] void throwNotOpen()
{
    throw CDaoException(DAOERR_OBJECT_INVALID, QStringLiteral("データベースが開かれていません。"));
}

} // namespace

bool CdbDatabase::FirstFolderView(qint32 folderNo, bool withThumbData)
{
    return Guarded([&] {
        if (!m_pEntryRS)
            throwNotOpen();
        if (m_pEntryRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        m_bViewThumbData = withThumbData;
        const DaoParams folder{folderNo};
        const QString& select = withThumbData ? kEntryWithDataSelect : kEntrySelect;
        m_pEntryRS->Open(dbOpenSnapshot,
            select
                + QStringLiteral("WHERE ItemMST.FolderNo = ? AND ItemMST.MotherItemNo = 0 "
                                 "ORDER BY ItemMST.ItemNo"),
            folder, dbReadOnly);
        m_pPageRS->Open(dbOpenSnapshot,
            select + QStringLiteral("WHERE ItemMST.FolderNo = ? ") + kShownPageTest, folder, dbReadOnly);
        m_pStackSizeRS->Open(dbOpenSnapshot,
            kStackSizeSelect + QStringLiteral("WHERE ItemMST.FolderNo = ? ") + kStackSizeTail, folder,
            dbReadOnly);
        return true;
    });
}

bool CdbDatabase::FirstSearchView()
{
    return Guarded([&] {
        if (!m_pEntryRS)
            throwNotOpen();
        if (m_pEntryRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        m_bViewThumbData = false;
        // A page that is a hit is no entry of its own: the search puts the stacks
        // of hit pages into the hit table.
        m_pEntryRS->Open(dbOpenSnapshot,
            kEntrySelect + QStringLiteral("WHERE ItemMST.ItemNo IN(") + kHitItems
                + QStringLiteral(") AND ItemMST.MotherItemNo = 0 ORDER BY ItemMST.ItemNo"),
            dbReadOnly);
        m_pPageRS->Open(dbOpenSnapshot,
            kEntrySelect + QStringLiteral("WHERE ItemMST.MotherItemNo IN(") + kHitItems + QStringLiteral(") ")
                + kShownPageTest,
            dbReadOnly);
        m_pStackSizeRS->Open(dbOpenSnapshot,
            kStackSizeSelect + QStringLiteral("WHERE ItemMST.MotherItemNo IN(") + kHitItems
                + QStringLiteral(") ") + kStackSizeTail,
            dbReadOnly);
        return true;
    });
}

bool CdbDatabase::FirstStackView(qint32 stackNo)
{
    return Guarded([&] {
        if (!m_pEntryRS)
            throwNotOpen();
        if (m_pEntryRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        m_bViewThumbData = false;
        m_pEntryRS->Open(dbOpenSnapshot,
            kEntrySelect
                + QStringLiteral("WHERE ItemMST.MotherItemNo = ? ORDER BY ItemMST.PageNo, ItemMST.ItemNo"),
            DaoParams{stackNo}, dbReadOnly);
        return true;
    });
}

bool CdbDatabase::FirstFilterView(const ItemFilterData& filter)
{
    return Guarded([&] {
        if (!m_pEntryRS)
            throwNotOpen();
        if (m_pEntryRS->IsOpen()) {
            m_strError = kDbErrFirstAlreadyRun;
            return false;
        }
        m_bViewThumbData = false;
        QString condition;
        DaoParams params{qint32(IT_STACK)};
        if (!dbrows::FilterCondition(filter, &condition, &params))
            return false;
        // The terms are bracketed, so that every one of them stays behind the test
        // that leaves the stacks out.
        m_pEntryRS->Open(dbOpenSnapshot,
            kEntrySelect + QStringLiteral("WHERE ItemMST.ItemType <> ? AND (") + condition
                + QStringLiteral(") ORDER BY ItemMST.ItemNo"),
            params, dbReadOnly);
        return true;
    });
}

bool CdbDatabase::NextViewItem(ItemData& item, ThumbData& thumb, bool& hasThumb, ThumbPosData& pos,
    bool& hasPos, ItemData& page, ThumbData& pageThumb, bool& hasPageThumb, bool& atEnd)
{
    return Guarded([&] {
        if (!m_pEntryRS || !m_pEntryRS->IsOpen()) {
            m_strError = kDbErrFirstNotRun;
            return false;
        }
        CdbItemJoin3Recordset& entries = *m_pEntryRS;
        if (entries.IsEOF()) {
            item.ItemNo = 0;
            atEnd = true;
            DecodeItemData(item);
            return true;
        }

        ReadItemThumbRecord(entries, item, thumb);
        hasThumb = thumb.ItemNo != -1;
        if (m_bViewThumbData && hasThumb)
            thumb.ThumbData = entries.GetFieldValue(QStringLiteral("ThumbData")).ToBytes();
        pos.ItemNo = item.ItemNo;
        hasPos = !entries.IsFieldNull("PosItemNo");
        if (hasPos) {
            pos.ThumbPosX = entries.GetFieldValue(QStringLiteral("ThumbPosX")).ToLong();
            pos.ThumbPosY = entries.GetFieldValue(QStringLiteral("ThumbPosY")).ToLong();
        }
        entries.MoveNext();

        if (item.ItemType == IT_STACK) {
            const qint32 stackNo = item.ItemNo;

            CdbItemNoCXYRecordset& sizes = *m_pStackSizeRS;
            if (sizes.IsOpen())
                while (!sizes.IsEOF() && sizes.m_ItemNo < stackNo)
                    sizes.MoveNext();
            if (sizes.IsOpen() && !sizes.IsEOF() && sizes.m_ItemNo == stackNo) {
                thumb.ItemNo = stackNo;
                thumb.ThumbSizeX = sizes.IsFieldNull(&sizes.m_X) ? 0 : sizes.m_X;
                thumb.ThumbSizeY = sizes.IsFieldNull(&sizes.m_Y) ? 0 : sizes.m_Y;
                item.PageCount = sizes.m_Count;
                sizes.MoveNext();
            } else {
                item.PageCount = CountStackPages(stackNo);
                qint32 cx = 0;
                qint32 cy = 0;
                if (!GetStackThumbSize(stackNo, cx, cy))
                    return false;
                thumb.ThumbSizeX = cx;
                thumb.ThumbSizeY = cy;
            }

            CdbItemJoin3Recordset& pages = *m_pPageRS;
            if (pages.IsOpen())
                while (!pages.IsEOF() && pages.m_MotherItemNo < stackNo)
                    pages.MoveNext();
            if (pages.IsOpen() && !pages.IsEOF() && pages.m_MotherItemNo == stackNo) {
                ReadItemThumbRecord(pages, page, pageThumb);
                DecodeItemData(page);
                hasPageThumb = pageThumb.ItemNo != -1;
                if (m_bViewThumbData && hasPageThumb)
                    pageThumb.ThumbData = pages.GetFieldValue(QStringLiteral("ThumbData")).ToBytes();
                pages.MoveNext();
            } else {
                // A stack whose shown page has no row comes without that page;
                // its false carries no failure then, and a real one has left its
                // text.
                if (m_bViewThumbData)
                    (void)GetStackPageThumb(stackNo, item.PageNo, page, pageThumb, hasPageThumb);
                else
                    (void)GetStackPageView(stackNo, item.PageNo, page, pageThumb, hasPageThumb);
            }
        }

        atEnd = false;
        DecodeItemData(item);
        return true;
    });
}

bool CdbDatabase::EndView()
{
    return Guarded([&] {
        if (!m_pEntryRS || !m_pEntryRS->IsOpen()) {
            m_strError = kDbErrFirstNotRun;
            return false;
        }
        m_pEntryRS->Close();
        m_pPageRS->Close();
        m_pStackSizeRS->Close();
        m_bViewThumbData = false;
        return true;
    });
}

bool CdbDatabase::GetStackPageView(
    qint32 stackNo, qint32 pageNo, ItemData& page, ThumbData& thumb, bool& hasThumb)
{
    return Guarded([&] {
        CdbItemJoin3Recordset rs(this);
        rs.Open(dbOpenSnapshot,
            kEntrySelect + QStringLiteral("WHERE ItemMST.MotherItemNo = ? AND ItemMST.PageNo = ?"),
            DaoParams{stackNo, pageNo}, dbReadOnly);
        if (rs.IsEOF())
            return false;
        ReadItemThumbRecord(rs, page, thumb);
        hasThumb = thumb.ItemNo != -1;
        DecodeItemData(page);
        return true;
    });
}

bool CdbDatabase::GetStackPageThumb(
    qint32 stackNo, qint32 pageNo, ItemData& page, ThumbData& thumb, bool& hasThumb)
{
    // A page that is not there leaves the outputs alone and is reported: reading
    // the thumbnail for whatever number the record held before would hand the
    // caller another item's picture as this page's.
    ItemData found = page;
    if (!GetStackPage(stackNo, pageNo, found))
        return false;
    page = found;
    thumb.ItemNo = page.ItemNo;
    hasThumb = false;
    return GetThumbnail(thumb, hasThumb);
}

bool CdbDatabase::GetStackThumbSize(qint32 stackNo, qint32& cx, qint32& cy)
{
    return Guarded([&] {
        CdbXYRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral(
                "SELECT MAX(ThumbSizeX) AS X, MAX(ThumbSizeY) AS Y FROM ItemMST LEFT JOIN ThumbMST "
                "ON ItemMST.ItemNo = ThumbMST.ItemNo WHERE ItemMST.MotherItemNo = ? "
                "GROUP BY ItemMST.MotherItemNo"),
            DaoParams{stackNo}, dbReadOnly);
        if (rs.IsEOF() || rs.IsFieldNull(&rs.m_X)) {
            cx = 0;
            cy = 0;
        } else {
            cx = rs.m_X;
            cy = rs.m_Y;
        }
        return true;
    });
}

namespace dbrows {

bool FilterCondition(const ItemFilterData& filter, QString* condition, DaoParams* params)
{
    QStringList terms;
    switch (filter.mode) {
    case ItemFilterData::Types:
        for (quint32 type : filter.types) {
            terms << QStringLiteral("ItemMST.ItemType = ?");
            *params << COleVariant(qint64(type));
        }
        break;
    case ItemFilterData::Extensions:
        for (const QString& ext : filter.extensions) {
            // An extension names the kind of file whatever the case of its
            // letters ("JPG" from a camera, "jpg" from elsewhere).
            terms << QStringLiteral("ItemMST.Ext = ? COLLATE NOCASE");
            *params << COleVariant(EncodeDbText(ext));
        }
        break;
    case ItemFilterData::Creator:
        terms << QStringLiteral("ItemMST.Creator = ?");
        *params << COleVariant(EncodeDbText(filter.creator));
        break;
    case ItemFilterData::DateRange:
        // A date that is not valid binds as null, which no item's date is between.
        terms << QStringLiteral("ItemMST.ItemDateTime BETWEEN ? AND ?");
        *params << COleVariant(filter.from) << COleVariant(filter.to);
        break;
    default:
        return false;
    }
    if (terms.isEmpty())
        return false;
    *condition = terms.join(QStringLiteral(" OR "));
    return true;
}

} // namespace dbrows
