// Thumbnail rows (ThumbMST) and the positions of the cells in the thumbnail pane
// (ThumbPos), one item at a time. The thumbnail's picture bytes are stored as the
// thumbnail maker wrote them; nothing here looks into them.
#include "store/db/dbdatabase.h"
#include "store/records/records.h"
#include "store/records/siderows.h"

namespace {

// The three bits are tested independently in UpdateThumbnail, so they can be joined: 0x2 | 0x8 =
// 0xA rewrites the size and the bytes and leaves the date as stored.
constexpr quint32 kThumbSize = 0x2;
constexpr quint32 kThumbDate = 0x4;
constexpr quint32 kThumbBytes = 0x8;

} // namespace

// Inserts without looking for a row the item may already have; UpdateThumbnail is the method that
// changes a row in place.
bool CdbDatabase::AddThumbnail(const ThumbData& thumb)
{
    return Guarded([&] {
        // The parameters are bound by position, so their order has to follow the column list: a
        // column added to one must be added at the same place in the other.
        Execute(
            QStringLiteral("INSERT INTO ThumbMST (ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData) "
                           "VALUES (?, ?, ?, ?, ?)"),
            DaoParams{thumb.ItemNo, COleVariant(thumb.ThumbDateTime), thumb.ThumbSizeX, thumb.ThumbSizeY,
                COleVariant(thumb.ThumbData)});
        return true;
    });
}

// A DELETE that matches no row is no error in SQL, so an item without a thumbnail also gives true.
bool CdbDatabase::DeleteThumbnail(qint32 itemNo)
{
    return Guarded([&] {
        Execute(QStringLiteral("DELETE FROM ThumbMST WHERE ItemNo = ?"), DaoParams{itemNo});
        return true;
    });
}

// Edit starts from the stored row, so a column whose bit is missing from the mask keeps its value.
// A mask of 0x6 replaces date and size and keeps the picture bytes.
bool CdbDatabase::UpdateThumbnail(const ThumbData& thumb, quint32 mask)
{
    return Guarded([&] {
        CdbThumbRecordset rs(this);
        rs.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM ThumbMST WHERE ItemNo = ?"),
            DaoParams{thumb.ItemNo});
        // A missing row is reported as false and not created, unlike in SetThumbPos: a partial
        // mask could not fill a whole new row.
        if (rs.IsEOF())
            return false;
        rs.Edit();
        if (mask & kThumbDate)
            rs.m_ThumbDateTime = thumb.ThumbDateTime;
        // Width and height share one bit, so one can't be replaced without the other.
        if (mask & kThumbSize) {
            rs.m_ThumbSizeX = thumb.ThumbSizeX;
            rs.m_ThumbSizeY = thumb.ThumbSizeY;
        }
        if (mask & kThumbBytes)
            rs.m_ThumbData = thumb.ThumbData;
        // Until this call the new values exist only in the recordset's members; leaving without it
        // would drop the edit.
        rs.Update();
        return true;
    });
}

// The caller sets thumb.ItemNo as the key. The return value tells whether the lookup ran, found
// whether there was a row.
bool CdbDatabase::GetThumbnail(ThumbData& thumb, bool& found)
{
    return Guarded([&] {
        CdbThumbRecordset rs(this);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM ThumbMST WHERE ItemNo = ?"),
            DaoParams{thumb.ItemNo}, dbReadOnly);
        found = !rs.IsEOF();
        if (found) {
            thumb.ThumbDateTime = rs.m_ThumbDateTime;
            thumb.ThumbSizeX = rs.m_ThumbSizeX;
            thumb.ThumbSizeY = rs.m_ThumbSizeY;
            thumb.ThumbData = rs.m_ThumbData;
        } else {
            // A structure reused from an earlier item must not go on showing that item's picture.
            // ThumbDateTime is not reset here, so it means something only when found is true.
            thumb.ThumbSizeX = 0;
            thumb.ThumbSizeY = 0;
            thumb.ThumbData.clear();
        }
        return true;
    });
}

// Reads the item number alone, so the picture bytes are not fetched. The alias No is needed
// because CdbNoRecordset binds its column by that name.
bool CdbDatabase::HasThumbnail(qint32 itemNo, bool& has)
{
    return Guarded([&] {
        CdbNoRecordset rs(this);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT ItemNo AS No FROM ThumbMST WHERE ItemNo = ?"),
            DaoParams{itemNo}, dbReadOnly);
        has = !rs.IsEOF();
        return true;
    });
}

bool CdbDatabase::AddThumbPos(const ThumbPosData& pos)
{
    return Guarded([&] {
        Execute(QStringLiteral("INSERT INTO ThumbPos (ItemNo, ThumbPosX, ThumbPosY) VALUES (?, ?, ?)"),
            DaoParams{pos.ItemNo, pos.ThumbPosX, pos.ThumbPosY});
        return true;
    });
}

bool CdbDatabase::DeleteThumbPos(qint32 itemNo)
{
    return Guarded([&] {
        Execute(QStringLiteral("DELETE FROM ThumbPos WHERE ItemNo = ?"), DaoParams{itemNo});
        return true;
    });
}

// Updates the item's position or adds it if there is none, so callers need not know which case
// applies.
bool CdbDatabase::SetThumbPos(const ThumbPosData& pos)
{
    return Guarded([&] {
        CdbTPosRecordset rs(this);
        rs.Open(
            dbOpenDynaset, QStringLiteral("SELECT * FROM ThumbPos WHERE ItemNo = ?"), DaoParams{pos.ItemNo});
        if (rs.IsEOF()) {
            rs.AddNew();
            // Only a new row needs its key; an existing one was selected by this very number.
            rs.m_ItemNo = pos.ItemNo;
        } else {
            rs.Edit();
        }
        rs.m_ThumbPosX = pos.ThumbPosX;
        rs.m_ThumbPosY = pos.ThumbPosY;
        rs.Update();
        return true;
    });
}

// Without a row, pos keeps whatever the caller passed in, so found has to be checked before the
// coordinates are used.
bool CdbDatabase::GetThumbPos(ThumbPosData& pos, bool& found)
{
    return Guarded([&] {
        CdbTPosRecordset rs(this);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM ThumbPos WHERE ItemNo = ?"),
            DaoParams{pos.ItemNo}, dbReadOnly);
        found = !rs.IsEOF();
        if (found) {
            pos.ThumbPosX = rs.m_ThumbPosX;
            pos.ThumbPosY = rs.m_ThumbPosY;
        }
        return true;
    });
}

// Writes a batch of positions in one transaction; positions must point to at least count elements.
// An item with no ThumbPos row matches nothing in the UPDATE: it gets no row, and the result is
// still true.
bool CdbDatabase::MoveThumbPos(const ThumbPosData* positions, int count)
{
    // An empty batch counts as done and starts no transaction.
    if (!positions || count <= 0)
        return true;
    return GuardedTrans([&] {
        for (int i = 0; i < count; ++i)
            Execute(QStringLiteral("UPDATE ThumbPos SET ThumbPosX = ?, ThumbPosY = ? WHERE ItemNo = ?"),
                DaoParams{positions[i].ThumbPosX, positions[i].ThumbPosY, positions[i].ItemNo});
        return true;
    });
}
