// Stacks and their pages: making a stack from items (and merging stacks),
// taking pages out, dissolving a stack and putting its pages into a new order.
// Each member changes all its rows or none.
#include "platform/dao/daorecordset.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbdatabase_rows_p.h"
#include "store/db/storedtext.h"

#include <QSet>

namespace dbrows {

QString NoStackMessage(qint32 stackNo)
{
    return QStringLiteral("指定されたItemNo(%1)は存在していないか、Stackではありません。").arg(stackNo);
}

QString NotPageOfStackMessage(qint32 itemNo)
{
    return QStringLiteral("指定されたItemNo(%1)は存在していないか、指定されたStackのItemではありません。")
        .arg(itemNo);
}

namespace {

// Pages of the stack with that page number become top-level items of the folder.
void releasePages(CDaoDatabase& db, qint32 stackNo, qint32 folderNo, std::optional<qint32> pageNo)
{
    if (pageNo)
        db.Execute(QStringLiteral("UPDATE ItemMST SET MotherItemNo = 0, PageNo = 0, FolderNo = ? "
                                  "WHERE MotherItemNo = ? AND PageNo = ?"),
            {folderNo, stackNo, *pageNo}, dbFailOnError);
    else
        db.Execute(
            QStringLiteral(
                "UPDATE ItemMST SET MotherItemNo = 0, PageNo = 0, FolderNo = ? WHERE MotherItemNo = ?"),
            {folderNo, stackNo}, dbFailOnError);
}

// Deletes one item row with its side rows.
void deleteItemRow(CDaoDatabase& db, qint32 itemNo)
{
    DeleteSideRows(db, QStringLiteral("SELECT ?"), {itemNo});
    db.Execute(QStringLiteral("DELETE FROM ItemMST WHERE ItemNo = ?"), {itemNo}, dbFailOnError);
}

} // namespace

std::optional<QString> DissolveStackRows(CDaoDatabase& db, qint32 stackNo)
{
    CdbItemRecordset stack(&db);
    OpenItemRow(stack, stackNo);
    if (stack.IsEOF() || stack.m_ItemType != IT_STACK)
        return NoStackMessage(stackNo);
    const qint32 folderNo = stack.m_FolderNo;
    stack.Close();
    releasePages(db, stackNo, folderNo, std::nullopt);
    deleteItemRow(db, stackNo);
    return std::nullopt;
}

std::optional<QString> DetachStackPage(CDaoDatabase& db, qint32 stackNo, qint32 pageItemNo, bool& dissolved)
{
    const qint32 pages = CountPages(db, stackNo);
    if (pages <= 1)
        return NoStackMessage(stackNo);

    // The page is checked before a stack of two is dissolved: an item of
    // another stack must not dissolve this one.
    std::optional<qint32> page;
    if (pageItemNo != 0) {
        CdbItemRecordset item(&db);
        OpenItemRow(item, pageItemNo);
        if (item.IsEOF() || item.m_MotherItemNo != stackNo)
            return NotPageOfStackMessage(pageItemNo);
        page = item.m_PageNo;
    }

    if (pages == 2) {
        if (std::optional<QString> failure = DissolveStackRows(db, stackNo))
            return failure;
        dissolved = true;
        return std::nullopt;
    }
    dissolved = false;

    CdbItemRecordset stack(&db);
    OpenItemRow(stack, stackNo);
    if (stack.IsEOF() || stack.m_ItemType != IT_STACK)
        return NoStackMessage(stackNo);
    const qint32 shown = stack.m_PageNo;
    const qint32 folderNo = stack.m_FolderNo;
    stack.Close();
    const qint32 leaving = page.value_or(shown);

    if (!page) {
        // A stack whose shown page is none of its pages has no page to give up;
        // closing a gap below page 1 would number its pages from 0.
        CdbNoRecordset found(&db);
        found.Open(dbOpenSnapshot,
            QStringLiteral("SELECT ItemNo AS No FROM ItemMST WHERE MotherItemNo = ? AND PageNo = ?"),
            {stackNo, shown}, dbReadOnly);
        if (found.IsEOF())
            return QStringLiteral("指定されたPage(%1)が存在していません。").arg(shown);
    }

    releasePages(db, stackNo, folderNo, leaving);
    // The stack goes on showing the same page, or the new last page.
    if (shown == pages || leaving < shown)
        db.Execute(QStringLiteral("UPDATE ItemMST SET PageNo = ? WHERE ItemNo = ?"), {shown - 1, stackNo},
            dbFailOnError);
    db.Execute(QStringLiteral("UPDATE ItemMST SET PageNo = PageNo - 1 WHERE MotherItemNo = ? AND PageNo > ?"),
        {stackNo, leaving}, dbFailOnError);
    return std::nullopt;
}

} // namespace dbrows

bool CdbDatabase::MakeStack(const qint32* itemNos, int count, ItemData& stack)
{
    if (count < 2 || !itemNos)
        return false;
    qint32 newNo = 0;
    qint32 pages = 0;
    const bool ok = GuardedTrans([&] {
        stack.MotherItemNo = 0;
        stack.ItemType = IT_STACK;
        stack.Ext.clear();
        ItemData stored;
        EncodeItemData(stack, stored);
        newNo = dbrows::AddItemRow(*this, stored, stored.FolderNo, 0, 1);

        pages = 0;
        for (int i = 0; i < count; ++i) {
            const qint32 number = itemNos[i];
            CdbItemRecordset rs(this);
            dbrows::OpenItemRow(rs, number);
            if (rs.IsEOF()) {
                m_strError = QStringLiteral("指定されたItemNo(%1)が存在していません。").arg(number);
                return false;
            }
            if (rs.m_FolderNo != stack.FolderNo) {
                m_strError = QStringLiteral("複数のFolderのItemが含ませています。");
                return false;
            }
            if (rs.m_ItemType == IT_STACK) {
                // A stack given here brings all its pages, in their order, and
                // disappears.
                rs.Close();
                const qint32 k = dbrows::CountPages(*this, number);
                Execute(
                    QStringLiteral(
                        "UPDATE ItemMST SET MotherItemNo = ?, PageNo = PageNo + ? WHERE MotherItemNo = ?"),
                    {newNo, pages, number}, dbFailOnError);
                pages += k;
                dbrows::DeleteSideRows(*this, QStringLiteral("SELECT ?"), {number});
                Execute(QStringLiteral("DELETE FROM ItemMST WHERE ItemNo = ?"), {number}, dbFailOnError);
                continue;
            }
            if (rs.m_MotherItemNo != 0) {
                m_strError = QStringLiteral("他のStackに積まれているitemが指定されました。");
                return false;
            }
            ++pages;
            rs.Edit();
            rs.m_PageNo = pages;
            rs.m_MotherItemNo = newNo;
            rs.Update();
            rs.Close();
        }
        return true;
    });
    if (ok) {
        stack.ItemNo = newNo;
        stack.PageNo = 1;
        stack.PageCount = pages;
    }
    return ok;
}

bool CdbDatabase::DissolveStack(qint32 stackNo)
{
    return GuardedTrans([&] {
        if (std::optional<QString> failure = dbrows::DissolveStackRows(*this, stackNo)) {
            m_strError = *failure;
            return false;
        }
        return true;
    });
}

bool CdbDatabase::RemoveStackPage(qint32 stackNo, bool& dissolved)
{
    bool wasDissolved = false;
    const bool ok = GuardedTrans([&] {
        if (std::optional<QString> failure = dbrows::DetachStackPage(*this, stackNo, 0, wasDissolved)) {
            m_strError = *failure;
            return false;
        }
        return true;
    });
    if (ok)
        dissolved = wasDissolved;
    return ok;
}

bool CdbDatabase::RemoveStackItem(qint32 stackNo, qint32 pageItemNo, bool& dissolved)
{
    if (!dbrows::IsRowNumber(pageItemNo)) {
        m_strError = dbrows::NotPageOfStackMessage(pageItemNo);
        return false;
    }
    bool wasDissolved = false;
    const bool ok = GuardedTrans([&] {
        if (std::optional<QString> failure
            = dbrows::DetachStackPage(*this, stackNo, pageItemNo, wasDissolved)) {
            m_strError = *failure;
            return false;
        }
        return true;
    });
    if (ok)
        dissolved = wasDissolved;
    return ok;
}

bool CdbDatabase::ReorderStackPages(qint32 stackNo, int count, const qint32* newPageNos)
{
    // The entries must be the page numbers 1 to count, each once.
    if (count > 0 && !newPageNos)
        return false;
    QSet<qint32> given;
    for (int i = 0; i < count; ++i)
        given.insert(newPageNos[i]);
    for (int k = 1; k <= count; ++k) {
        if (!given.contains(k)) {
            m_strError = QStringLiteral("指定された配列にPage(%1)が見つかりません。").arg(k);
            return false;
        }
    }
    return GuardedTrans([&] {
        // Any other count would leave pages with the same number or a gap.
        const qint32 pages = dbrows::CountPages(*this, stackNo);
        if (pages != qMax(count, 0)) {
            m_strError = QStringLiteral("指定された配列の数(%1)がStackのページ数(%2)と一致しません。")
                             .arg(count)
                             .arg(pages);
            return false;
        }
        // Each page first takes its new number negated, so that it never meets a
        // page still carrying that number; then all turn positive together.
        for (int i = 0; i < count; ++i)
            Execute(QStringLiteral("UPDATE ItemMST SET PageNo = -? WHERE MotherItemNo = ? AND PageNo = ?"),
                {newPageNos[i], stackNo, i + 1}, dbFailOnError);
        if (count > 0)
            Execute(
                QStringLiteral("UPDATE ItemMST SET PageNo = -PageNo WHERE MotherItemNo = ? AND PageNo < 0"),
                {stackNo}, dbFailOnError);
        return true;
    });
}
