// The desktop manager's replacement of thumbnail and position rows.
#include "platform/dao/daorecordset.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/albumtestbase.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// Runs the manager against the fixture's database and reads the result back as text. rows() needs
// a query that yields one aggregate value, because it reads only field 0 of the first record.
class StoreRows : public AlbumDbTest
{
protected:
    QString rows(const char* sql)
    {
        CDaoRecordset rs(&m_db);
        rs.Open(dbOpenSnapshot, QString::fromLatin1(sql));
        return rs.GetFieldValue(0).ToString();
    }

    CDesktopManager m_manager;
};

ThumbData thumb(qint32 no, qint32 cx, const QByteArray& bytes)
{
    ThumbData t;
    t.ItemNo = no;
    t.ThumbDateTime = COleDateTime(2024, 3, 4, 5, 6, 7);
    t.ThumbSizeX = cx;
    t.ThumbSizeY = cx;
    t.ThumbData = bytes;
    return t;
}

} // namespace

TEST_F(StoreRows, ThumbnailIsReplacedByExactlyOneNewRow)
{
    // Item number -1 names no item, so the call must leave the table empty.
    m_manager.StoreThumbnail(&m_db, thumb(-1, 10, "none"));
    EXPECT_EQ(rows("SELECT count(*) FROM ThumbMST"), QStringLiteral("0"));

    // Item 7 is stored twice, with sizes 10 and 20. The result 7:20 shows its first row gone, and
    // 8:30 shows that storing one item leaves the other alone.
    m_manager.StoreThumbnail(&m_db, thumb(7, 10, "old"));
    m_manager.StoreThumbnail(&m_db, thumb(7, 20, "new"));
    m_manager.StoreThumbnail(&m_db, thumb(8, 30, "other"));
    EXPECT_EQ(rows("SELECT group_concat(ItemNo || ':' || ThumbSizeX, ' ') FROM (SELECT * FROM ThumbMST ORDER "
                   "BY ItemNo)"),
        QStringLiteral("7:20 8:30"));
}

TEST_F(StoreRows, PositionsAreReplacedAndReset)
{
    m_manager.StoreThumbPos(&m_db, ThumbPosData{5, 100, 200});
    m_manager.StoreThumbPos(&m_db, ThumbPosData{5, 300, 400});
    m_manager.StoreThumbPos(&m_db, ThumbPosData{-1, 1, 1});
    EXPECT_EQ(rows("SELECT group_concat(ItemNo || ':' || ThumbPosX || ',' || ThumbPosY, ' ') FROM ThumbPos"),
        QStringLiteral("5:300,400"));
    // The reset keeps the row of item 5 and sets both coordinates to 0, although 300,400 is passed
    // in.
    m_manager.ResetThumbPos(&m_db, ThumbPosData{5, 300, 400});
    EXPECT_EQ(rows("SELECT group_concat(ItemNo || ':' || ThumbPosX || ',' || ThumbPosY, ' ') FROM ThumbPos"),
        QStringLiteral("5:0,0"));
}

TEST_F(StoreRows, AFailedAddKeepsTheOldThumbnail)
{
    m_manager.StoreThumbnail(&m_db, thumb(7, 10, "old"));
    // A trigger makes the next insert fail, as a full disk would.
    m_db.Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON ThumbMST BEGIN SELECT RAISE(ABORT, 'full'); END"));
    // The insert is refused, so 7:10 must remain, neither 7:20 nor an empty table. A replacement
    // that deletes first has to bring the deleted row back.
    m_manager.StoreThumbnail(&m_db, thumb(7, 20, "new"));
    EXPECT_EQ(
        rows("SELECT group_concat(ItemNo || ':' || ThumbSizeX, ' ') FROM ThumbMST"), QStringLiteral("7:10"));
}
