// An item's free text (TextMST) and its annotation lines (AnnMST). The text is
// kept as bytes with one zero byte after them (dbrows::ItemTextBytes); the
// annotation lines are kept as they are, without the stored text form of the
// other columns.
#include "store/db/dbdatabase.h"
#include "store/db/dbdatabase_rows_p.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

bool CdbDatabase::SetItemText(const ItemTextData& text)
{
    if (text.Text.isEmpty())
        return DeleteItemText(text.ItemNo);
    return Guarded([&] {
        CdbTextRecordset rs(this);
        rs.Open(
            dbOpenDynaset, QStringLiteral("SELECT * FROM TextMST WHERE ItemNo = ?"), DaoParams{text.ItemNo});
        if (rs.IsEOF()) {
            rs.AddNew();
            rs.m_ItemNo = text.ItemNo;
        } else {
            rs.Edit();
        }
        rs.m_TextDateTime = text.TextDateTime;
        rs.m_TextData = dbrows::ItemTextBytes(text.Text);
        rs.Update();
        return true;
    });
}

bool CdbDatabase::DeleteItemText(qint32 itemNo)
{
    return Guarded([&] {
        Execute(QStringLiteral("DELETE FROM TextMST WHERE ItemNo = ?"), DaoParams{itemNo});
        return true;
    });
}

bool CdbDatabase::GetItemText(ItemTextData& text, bool& found)
{
    return Guarded([&] {
        CdbTextRecordset rs(this);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM TextMST WHERE ItemNo = ?"),
            DaoParams{text.ItemNo}, dbReadOnly);
        found = !rs.IsEOF();
        if (found) {
            text.TextDateTime = rs.m_TextDateTime;
            text.Text = dbrows::ItemTextFromBytes(rs.m_TextData);
        }
        return true;
    });
}

bool CdbDatabase::HasItemText(qint32 itemNo, bool& has)
{
    return Guarded([&] {
        CdbNoRecordset rs(this);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT ItemNo AS No FROM TextMST WHERE ItemNo = ?"),
            DaoParams{itemNo}, dbReadOnly);
        has = !rs.IsEOF();
        return true;
    });
}

bool CdbDatabase::AddAnnotations(const ItemAnnotations& annotations)
{
    // All lines or none: a set cut short would draw only some of the user's
    // annotations, and replacing it later would not know what was missing.
    return GuardedTrans([&] {
        for (const QString& line : annotations.Lines)
            Execute(QStringLiteral("INSERT INTO AnnMST (ItemNo, AnnData) VALUES (?, ?)"),
                DaoParams{annotations.ItemNo, line});
        return true;
    });
}

bool CdbDatabase::DeleteAnnotations(qint32 itemNo)
{
    return Guarded([&] {
        Execute(QStringLiteral("DELETE FROM AnnMST WHERE ItemNo = ?"), DaoParams{itemNo});
        return true;
    });
}

bool CdbDatabase::GetAnnotations(ItemAnnotations& annotations)
{
    return Guarded([&] {
        annotations.Lines.clear();
        // In the order they were added, which is the order the user placed them
        // in and the order they are drawn in.
        CdbAnnRecordset rs(this);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM AnnMST WHERE ItemNo = ? ORDER BY rowid"),
            DaoParams{annotations.ItemNo}, dbReadOnly);
        for (; !rs.IsEOF(); rs.MoveNext())
            annotations.Lines << rs.m_AnnData;
        return true;
    });
}
