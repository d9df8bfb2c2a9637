// The rows of an item that goes to another folder of its album: a move keeps
// the item's number and changes its folder and title; a copy makes new rows
// under new numbers with everything that hangs off the item. A stack takes its
// pages along. The files on the disk are the callers' business.
#include "platform/dao/daorecordset.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbdatabase_rows_p.h"
#include "store/db/storedtext.h"

#include <sqlite3.h>
#include <vector>

namespace {

QString noSuchItemMessage(qint32 itemNo)
{
    return QStringLiteral("指定されたItemNo(%1)のItemは存在していません。").arg(itemNo);
}

// Title i of the page list in stored form; a page without an entry keeps the
// title it has.
QString pageTitle(const QStringList* titles, qsizetype i, const QString& storedOwn)
{
    if (titles && i < titles->size())
        return EncodeDbText(titles->at(i));
    return storedOwn;
}

// Copies the thumbnail, text, annotation and position rows of one item to
// another number, inside the database (the picture bytes are never read here).
// Annotations keep their order, which is the order they are drawn in.
void copySideRows(CDaoDatabase& db, qint32 newNo, qint32 sourceNo)
{
    static const char* const statements[] = {
        "INSERT INTO ThumbMST (ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData) "
        "SELECT ?, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData FROM ThumbMST WHERE ItemNo = ? ORDER BY "
        "rowid",
        "INSERT INTO TextMST (ItemNo, TextDateTime, TextData) "
        "SELECT ?, TextDateTime, TextData FROM TextMST WHERE ItemNo = ? ORDER BY rowid",
        "INSERT INTO AnnMST (ItemNo, AnnData) SELECT ?, AnnData FROM AnnMST WHERE ItemNo = ? ORDER BY rowid",
        "INSERT INTO ThumbPos (ItemNo, ThumbPosX, ThumbPosY) "
        "SELECT ?, ThumbPosX, ThumbPosY FROM ThumbPos WHERE ItemNo = ? ORDER BY rowid",
    };
    for (const char* sql : statements)
        db.Execute(QString::fromLatin1(sql), {newNo, sourceNo}, dbFailOnError);
}

// A text as a JSON string. Written here rather than through a JSON document:
// a batch of thousands of moves spent more time building the document than
// the engine spent on the rows.
void appendJsonString(QString& out, const QString& text)
{
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
}

// The item row of the current row of an item set, as stored.
ItemData storedRow(const CdbItemRecordset& rs)
{
    ItemData row;
    ReadItemRecord(rs, row);
    return row;
}

} // namespace

bool CdbDatabase::MoveItemToFolder(
    qint32 itemNo, qint32 folderNo, const QString& newTitle, const QStringList* pageTitles)
{
    // The common case in one statement: an item that is no stack, and no page
    // leaving its stack's folder. One statement is kept whole or not at all,
    // so it takes no transaction of its own (a batch moving thousands of items
    // paid for one each). Anything else (or no such row) takes the full way
    // below, in one transaction.
    bool moved = false;
    if (!Guarded([&] {
            Execute(QStringLiteral(
                        "UPDATE ItemMST SET Title = ?, FolderNo = ? WHERE ItemNo = ? AND ItemType <> ? "
                        "AND (MotherItemNo = 0 OR FolderNo = ?)"),
                {COleVariant(EncodeDbText(newTitle)), COleVariant(folderNo), COleVariant(itemNo),
                    COleVariant(qint32(IT_STACK)), COleVariant(folderNo)},
                dbFailOnError);
            moved = sqlite3_changes(EngineHandle()) > 0;
            return true;
        }))
        return false;
    if (moved)
        return true;
    return GuardedTrans([&] {
        CdbItemRecordset item(this);
        dbrows::OpenItemRow(item, itemNo);
        if (item.IsEOF()) {
            m_strError = noSuchItemMessage(itemNo);
            return false;
        }
        if (item.m_MotherItemNo != 0 && item.m_FolderNo != folderNo) {
            // A page lives in its stack's folder: a page moved alone to another
            // folder leaves its stack first (a stack of two is dissolved) and
            // arrives as a top-level item.
            const qint32 stackNo = item.m_MotherItemNo;
            item.Close();
            bool dissolved = false;
            if (dbrows::CountPages(*this, stackNo) >= 2) {
                if (std::optional<QString> failure
                    = dbrows::DetachStackPage(*this, stackNo, itemNo, dissolved)) {
                    m_strError = *failure;
                    return false;
                }
            } else {
                Execute(QStringLiteral("UPDATE ItemMST SET MotherItemNo = 0, PageNo = 0 WHERE ItemNo = ?"),
                    {itemNo}, dbFailOnError);
            }
            dbrows::OpenItemRow(item, itemNo);
        }
        if (item.m_ItemType == IT_STACK && dbrows::IsRowNumber(itemNo)) {
            CdbItemRecordset pages(this);
            pages.Open(dbOpenDynaset,
                QStringLiteral("SELECT * FROM ItemMST WHERE MotherItemNo = ? ORDER BY PageNo"), {itemNo});
            for (qsizetype i = 0; !pages.IsEOF(); ++i, pages.MoveNext()) {
                pages.Edit();
                pages.m_Title = pageTitle(pageTitles, i, pages.m_Title);
                pages.m_FolderNo = folderNo;
                pages.Update();
            }
            pages.Close();
        }
        item.Edit();
        item.m_Title = EncodeDbText(newTitle);
        item.m_FolderNo = folderNo;
        item.Update();
        item.Close();
        return true;
    });
}

bool CdbDatabase::MoveItemsToFolder(qint32 folderNo, const QList<ItemMove>& items)
{
    QList<ItemMove> moves = items;
    for (ItemMove& move : moves)
        move.folderNo = folderNo;
    return MoveItemsToFolders(moves);
}

bool CdbDatabase::MoveItemsToFolders(const QList<ItemMove>& items)
{
    if (items.isEmpty())
        return true;
    // The numbers, folders and titles go in as one bound JSON array of
    // [number, folder, title]; the statement takes the rows MoveItemToFolder's
    // own statement takes, so that the two agree on which items are simple
    // moves.
    QString json;
    json.reserve(items.size() * 40);
    json += u'[';
    for (const ItemMove& move : items) {
        if (json.size() > 1)
            json += u',';
        json += u'[';
        json += QString::number(move.itemNo);
        json += u',';
        json += QString::number(move.folderNo);
        json += u',';
        appendJsonString(json, EncodeDbText(move.title));
        json += u']';
    }
    json += u']';
    return GuardedTrans([&] {
        // The list is read once and joined to the rows by their numbers (the
        // key): a title looked up in the list for each row read the whole list
        // again for every row. The unary + keeps the engine from reading the
        // folder and mother indexes instead, which walked every top-level item
        // of the album for each statement. One statement for every folder: the
        // engine keeps each page's former content once for the statement, not
        // once per folder.
        Execute(QStringLiteral("UPDATE ItemMST SET FolderNo = moved.folder, Title = moved.title "
                               "FROM (SELECT json_extract(value, '$[0]') AS no, json_extract(value, '$[1]') "
                               "AS folder, json_extract(value, '$[2]') AS title FROM json_each(?)) AS moved "
                               "WHERE ItemMST.ItemNo = moved.no AND +ItemMST.ItemType <> ? "
                               "AND (+ItemMST.MotherItemNo = 0 OR +ItemMST.FolderNo = moved.folder)"),
            {COleVariant(json), COleVariant(qint32(IT_STACK))}, dbFailOnError);
        if (sqlite3_changes(EngineHandle()) == items.size())
            return true;
        // Some were not simple moves: each takes the full way (a row already
        // moved is written again unchanged).
        for (const ItemMove& move : items)
            if (!MoveItemToFolder(move.itemNo, move.folderNo, move.title, nullptr))
                return false;
        return true;
    });
}

bool CdbDatabase::CopyItemRecords(
    qint32 sourceNo, qint32 folderNo, const QString& newTitle, const QStringList* pageTitles, int& newItemNo)
{
    qint32 newNo = 0;
    const bool ok = GuardedTrans([&] {
        ItemData source;
        {
            CdbItemRecordset rs(this);
            rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM ItemMST WHERE ItemNo = ?"), {sourceNo},
                dbReadOnly);
            if (rs.IsEOF()) {
                m_strError = noSuchItemMessage(sourceNo);
                return false;
            }
            source = storedRow(rs);
        }
        const bool isStack = source.ItemType == IT_STACK;
        source.Title = EncodeDbText(newTitle);
        // A page copied alone becomes a top-level item of the destination.
        newNo = dbrows::AddItemRow(*this, source, folderNo, 0, isStack ? source.PageNo : 0);
        copySideRows(*this, newNo, sourceNo);

        if (isStack && dbrows::IsRowNumber(sourceNo)) {
            std::vector<ItemData> pages;
            {
                CdbItemRecordset rs(this);
                rs.Open(dbOpenSnapshot,
                    QStringLiteral("SELECT * FROM ItemMST WHERE MotherItemNo = ? ORDER BY PageNo"),
                    {sourceNo}, dbReadOnly);
                for (; !rs.IsEOF(); rs.MoveNext())
                    pages.push_back(storedRow(rs));
            }
            for (size_t i = 0; i < pages.size(); ++i) {
                ItemData page = pages[i];
                page.Title = pageTitle(pageTitles, qsizetype(i), page.Title);
                const qint32 pageNo = dbrows::AddItemRow(*this, page, folderNo, newNo, page.PageNo);
                copySideRows(*this, pageNo, pages[i].ItemNo);
            }
        }
        return true;
    });
    if (ok)
        newItemNo = newNo;
    return ok;
}
