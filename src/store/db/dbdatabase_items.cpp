// Item rows: adding, reading, changing, finding, counting and deleting the rows
// of single items, stacks and pages, and the item cursor that walks them.
#include "platform/dao/daorecordset.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbdatabase_rows_p.h"
#include "store/db/storedtext.h"
#include "store/system/mbstring.h"

#include <QStringList>
#include <sqlite3.h>

namespace {

const QString kDbNotOpen = QStringLiteral("データベースが開かれていません。");

QString noItemMessage(qint32 itemNo)
{
    return QStringLiteral("指定されたItemNo(%1)が存在していません。").arg(itemNo);
}

// Opens the item cursor on a statement. Only one walk at a time: a second First
// while one is open is refused, so that no caller loses its place unnoticed.
bool openItemCursor(CdbDatabase& db, const QString& sql, const DaoParams& params)
{
    if (!db.m_pItemRS) {
        db.m_strError = kDbNotOpen;
        return false;
    }
    if (db.m_pItemRS->IsOpen()) {
        db.m_strError = kDbErrFirstAlreadyRun;
        return false;
    }
    return db.Guarded([&] {
        db.m_pItemRS->Open(dbOpenSnapshot, sql, params, dbReadOnly);
        return true;
    });
}

} // namespace

namespace dbrows {

void DeleteSideRows(CDaoDatabase& db, const QString& itemNumbers, const DaoParams& params)
{
    for (const char* table : {"ThumbMST", "ThumbPos", "TextMST", "AnnMST"})
        db.Execute(
            QStringLiteral("DELETE FROM %1 WHERE ItemNo IN (%2)").arg(QLatin1String(table), itemNumbers),
            params, dbFailOnError);
}

qint32 CountPages(CDaoDatabase& db, qint32 stackNo)
{
    if (!IsRowNumber(stackNo))
        return 0;
    CdbNoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT COUNT(*) AS No FROM ItemMST WHERE MotherItemNo = ?"),
        {stackNo}, dbReadOnly);
    const qint32 count = rs.IsEOF() ? 0 : rs.m_No;
    rs.Close();
    return count;
}

qint32 AddItemRow(CDaoDatabase& db, const ItemData& stored, qint32 folderNo, qint32 motherNo, qint32 pageNo)
{
    // A set that can add rows without first reading the numbers of all the rows
    // there are.
    CdbItemRecordset rs(&db);
    rs.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM ItemMST WHERE ItemNo IS NULL"));
    rs.AddNew();
    rs.m_FolderNo = folderNo;
    rs.m_MotherItemNo = motherNo;
    rs.m_PageNo = pageNo;
    rs.m_Title = stored.Title;
    rs.m_ItemType = stored.ItemType;
    rs.m_Ext = stored.Ext;
    rs.m_ItemDateTime = stored.ItemDateTime;
    rs.m_Creator = stored.Creator;
    rs.m_Comment = stored.Comment;
    rs.m_ExtFlag = qint32(stored.ExtFlag);
    rs.m_TebureLen = stored.TebureLen;
    rs.m_TebureAngle = stored.TebureAngle;
    rs.m_PinbokeRadius = stored.PinbokeRadius;
    rs.Update();
    rs.SetBookmark(rs.GetLastModifiedBookmark());
    const qint32 number = rs.m_ItemNo;
    rs.Close();
    return number;
}

void OpenItemRow(CdbItemRecordset& rs, qint32 itemNo)
{
    rs.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM ItemMST WHERE ItemNo = ?"), {itemNo});
}

} // namespace dbrows

bool CdbDatabase::AddItem(ItemData& item)
{
    if (item.ItemType == IT_STACK) {
        m_strError = QStringLiteral("指定されたItemTypeにIT_STACKが指定されています。");
        return false;
    }
    ItemData stored;
    EncodeItemData(item, stored);
    return Guarded([&] {
        const qint32 number = dbrows::AddItemRow(*this, stored, stored.FolderNo, 0, 0);
        item.MotherItemNo = 0;
        item.PageNo = 0;
        item.ItemNo = number;
        return true;
    });
}

bool CdbDatabase::DeleteItem(qint32 itemNo)
{
    return GuardedTrans([&] {
        // The item, and its pages when it is a stack, with every row that hangs
        // off them.
        dbrows::DeleteSideRows(*this, QStringLiteral("SELECT ?"), {itemNo});
        Execute(QStringLiteral("DELETE FROM ItemMST WHERE ItemNo = ?"), {itemNo}, dbFailOnError);
        if (dbrows::IsRowNumber(itemNo)) {
            dbrows::DeleteSideRows(
                *this, QStringLiteral("SELECT ItemNo FROM ItemMST WHERE MotherItemNo = ?"), {itemNo});
            Execute(QStringLiteral("DELETE FROM ItemMST WHERE MotherItemNo = ?"), {itemNo}, dbFailOnError);
        }
        return true;
    });
}

bool CdbDatabase::GetItem(ItemData& item)
{
    return Guarded([&] {
        CdbItemRecordset rs(this);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM ItemMST WHERE ItemNo = ?"), {item.ItemNo},
            dbReadOnly);
        if (rs.IsEOF()) {
            rs.Close();
            m_strError = noItemMessage(item.ItemNo);
            return false;
        }
        const qint32 number = item.ItemNo;
        ReadItemRecord(rs, item);
        item.ItemNo = number;
        rs.Close();
        item.PageCount = item.ItemType == IT_STACK ? dbrows::CountPages(*this, number) : 0;
        DecodeItemData(item);
        return true;
    });
}

bool CdbDatabase::UpdateItem(unsigned mask, const ItemData& item)
{
    ItemData stored;
    EncodeItemData(item, stored);
    if (!(mask & UPD_CURPAGE) && mask != 0) {
        // The columns the mask names, in one statement compiled once per mask: a
        // batch changes thousands of rows, and a recordset per row costs several
        // times the change itself.
        QStringList sets;
        DaoParams values;
        auto set = [&](const char* column, const COleVariant& value) {
            sets << QLatin1String(column) + QStringLiteral(" = ?");
            values << value;
        };
        if (mask & UPD_TITLE) {
            set("Title", COleVariant(stored.Title));
            set("Ext", COleVariant(stored.Ext));
        }
        if (mask & UPD_TYPE)
            set("ItemType", COleVariant(qint32(stored.ItemType)));
        if (mask & UPD_DATE)
            set("ItemDateTime", COleVariant(stored.ItemDateTime));
        if (mask & UPD_CREATOR)
            set("Creator", COleVariant(stored.Creator));
        if (mask & UPD_COMMENT)
            set("Comment", COleVariant(stored.Comment));
        if (mask & UPD_EXTFLAG)
            set("ExtFlag", COleVariant(qint32(stored.ExtFlag)));
        if (mask & UPD_BLUR) {
            set("TebureLen", COleVariant(stored.TebureLen));
            set("TebureAngle", COleVariant(stored.TebureAngle));
            set("PinbokeRadius", COleVariant(stored.PinbokeRadius));
        }
        if (!sets.isEmpty()) {
            values << COleVariant(stored.ItemNo);
            return Guarded([&] {
                Execute(QStringLiteral("UPDATE ItemMST SET ") + sets.join(QStringLiteral(", "))
                        + QStringLiteral(" WHERE ItemNo = ?"),
                    values);
                if (sqlite3_changes(EngineHandle()) > 0)
                    return true;
                m_strError = noItemMessage(stored.ItemNo);
                return false;
            });
        }
    }
    return Guarded([&] {
        CdbItemRecordset rs(this);
        dbrows::OpenItemRow(rs, stored.ItemNo);
        if (rs.IsEOF()) {
            rs.Close();
            m_strError = noItemMessage(stored.ItemNo);
            return false;
        }
        rs.Edit();
        if (mask & UPD_TITLE) {
            rs.m_Title = stored.Title;
            rs.m_Ext = stored.Ext;
        }
        if (mask & UPD_TYPE)
            rs.m_ItemType = stored.ItemType;
        if (mask & UPD_DATE)
            rs.m_ItemDateTime = stored.ItemDateTime;
        if (mask & UPD_CURPAGE) {
            // Only a stack has a page to show; a page's own number belongs to
            // the stack members.
            if (rs.m_ItemType != IT_STACK) {
                rs.CancelUpdate();
                rs.Close();
                m_strError = QStringLiteral("Stack以外のTypeのCurPageを変更しようとしています。");
                return false;
            }
            rs.m_PageNo = stored.PageNo;
        }
        if (mask & UPD_CREATOR)
            rs.m_Creator = stored.Creator;
        if (mask & UPD_COMMENT)
            rs.m_Comment = stored.Comment;
        if (mask & UPD_EXTFLAG)
            rs.m_ExtFlag = qint32(stored.ExtFlag);
        if (mask & UPD_BLUR) {
            rs.m_TebureLen = stored.TebureLen;
            rs.m_TebureAngle = stored.TebureAngle;
            rs.m_PinbokeRadius = stored.PinbokeRadius;
        }
        rs.Update();
        rs.Close();
        return true;
    });
}

bool CdbDatabase::GetStackPage(qint32 stackNo, qint32 pageNo, ItemData& page)
{
    return Guarded([&] {
        CdbItemRecordset rs(this);
        if (dbrows::IsRowNumber(stackNo))
            rs.Open(dbOpenSnapshot,
                QStringLiteral("SELECT * FROM ItemMST WHERE MotherItemNo = ? AND PageNo = ?"),
                {stackNo, pageNo}, dbReadOnly);
        if (!rs.IsOpen() || rs.IsEOF()) {
            rs.Close();
            m_strError = QStringLiteral("指定されたPage(%1)が存在していません。").arg(pageNo);
            return false;
        }
        const qint32 pageCount = page.PageCount;
        ReadItemRecord(rs, page);
        page.PageCount = pageCount;
        rs.Close();
        DecodeItemData(page);
        return true;
    });
}

bool CdbDatabase::FirstFolderItem(qint32 folderNo)
{
    return openItemCursor(*this, QStringLiteral("SELECT * FROM ItemMST WHERE FolderNo = ?"), {folderNo});
}

bool CdbDatabase::FirstFolderTopItem(qint32 folderNo)
{
    return openItemCursor(
        *this, QStringLiteral("SELECT * FROM ItemMST WHERE FolderNo = ? AND MotherItemNo = 0"), {folderNo});
}

bool CdbDatabase::FirstFlaggedItem()
{
    return openItemCursor(*this, QStringLiteral("SELECT * FROM ItemMST WHERE ExtFlag > 0"), {});
}

bool CdbDatabase::FirstStackPage(qint32 stackNo)
{
    // MotherItemNo 0 marks the top-level rows, which are no stack's pages.
    return openItemCursor(*this,
        QStringLiteral("SELECT * FROM ItemMST WHERE MotherItemNo = ? AND MotherItemNo > 0 "
                       "ORDER BY PageNo"),
        {stackNo});
}

bool CdbDatabase::NextItem(ItemData& item, bool& end)
{
    if (!m_pItemRS || !m_pItemRS->IsOpen()) {
        m_strError = kDbErrFirstNotRun;
        return false;
    }
    return Guarded([&] {
        if (m_pItemRS->IsEOF()) {
            item.ItemNo = -1;
            end = true;
            return true;
        }
        ReadItemRecord(*m_pItemRS, item);
        if (item.ItemType == IT_STACK)
            item.PageCount = dbrows::CountPages(*this, item.ItemNo);
        end = false;
        m_pItemRS->MoveNext();
        DecodeItemData(item);
        return true;
    });
}

bool CdbDatabase::EndItem()
{
    if (!m_pItemRS || !m_pItemRS->IsOpen()) {
        m_strError = kDbErrFirstNotRun;
        return false;
    }
    return Guarded([&] {
        m_pItemRS->Close();
        return true;
    });
}

bool CdbDatabase::CountFolderItems(qint32 folderNo, int& count)
{
    return Guarded([&] {
        CdbNoRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT Count(*) AS No FROM ItemMST WHERE FolderNo = ? AND ItemType <> ?"),
            {folderNo, int(IT_STACK)}, dbReadOnly);
        count = rs.IsEOF() ? 0 : rs.m_No;
        rs.Close();
        return true;
    });
}

bool CdbDatabase::HoldsItemOfType(qint32 itemType, bool& holds)
{
    return Guarded([&] {
        CdbNoRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT Count(*) AS No FROM (SELECT 1 FROM ItemMST WHERE ItemType = ? LIMIT 1)"),
            {itemType}, dbReadOnly);
        holds = !rs.IsEOF() && rs.m_No > 0;
        rs.Close();
        return true;
    });
}

bool CdbDatabase::CountFilterItems(const ItemFilterData& filter, int& count)
{
    if (filter.mode == ItemFilterData::None) {
        count = 0;
        return true;
    }
    QString condition;
    DaoParams params{int(IT_STACK)};
    if (!dbrows::FilterCondition(filter, &condition, &params)) {
        // An empty list names no condition the engine could run.
        if (filter.mode >= ItemFilterData::Types && filter.mode <= ItemFilterData::DateRange)
            m_strError = QStringLiteral("フィルターの条件がありません。");
        return false;
    }
    // The terms stay together in parentheses: every one of them, not only the
    // first, must leave the stacks out.
    const QString sql
        = QStringLiteral("SELECT Count(*) AS No FROM ItemMST WHERE ItemType <> ? AND (%1)").arg(condition);
    return Guarded([&] {
        CdbNoRecordset rs(this);
        rs.Open(dbOpenSnapshot, sql, params, dbReadOnly);
        count = rs.IsEOF() ? 0 : rs.m_No;
        rs.Close();
        return true;
    });
}

bool CdbDatabase::FindItemByName(
    qint32 folderNo, const QString& title, const QString& ext, bool& found, int& itemNo)
{
    // Item names are file names, and file names on this system differ by the
    // case of their letters: the name must match exactly.
    const QString storedTitle = EncodeDbText(title);
    const QString storedExt = EncodeDbText(ext);
    return Guarded([&] {
        CdbNoRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral(
                "SELECT ItemNo AS No FROM ItemMST WHERE FolderNo = ? AND ItemType <> ? AND Title = ? "
                "AND Ext = ? ORDER BY ItemNo"),
            {folderNo, int(IT_STACK), storedTitle, storedExt}, dbReadOnly);
        found = !rs.IsEOF();
        itemNo = found ? rs.m_No : 0;
        rs.Close();
        return true;
    });
}

bool CdbDatabase::FindItemByTitle(qint32 folderNo, const QString& title, bool& found, int& itemNo)
{
    // A stack has no file of its own: its title matches without regard to the
    // case of ASCII letters, so that two stacks of a folder are never told
    // apart by case alone. The comparison is made here, not by the engine,
    // whose folding of case depends on how it was built.
    const QString key = MakeUpperAscii(EncodeDbText(title));
    return Guarded([&] {
        CdbItemRecordset rs(this);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT * FROM ItemMST WHERE FolderNo = ? AND ItemType = ? ORDER BY ItemNo"),
            {folderNo, int(IT_STACK)}, dbReadOnly);
        found = false;
        itemNo = 0;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            if (MakeUpperAscii(rs.m_Title) == key) {
                found = true;
                itemNo = rs.m_ItemNo;
                break;
            }
        }
        rs.Close();
        return true;
    });
}

int CdbDatabase::CountStackPages(qint32 stackNo)
{
    int count = 0;
    // A failure leaves the count at 0, which is this member's answer then.
    (void)Guarded([&] {
        count = dbrows::CountPages(*this, stackNo);
        return true;
    });
    return count;
}
