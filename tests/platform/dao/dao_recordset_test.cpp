// Recordsets: walking, the rows held while the table changes, adding and editing
// through bound members, and the last-modified row.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daorecordset.h"
#include "support/dao_testutil.h"

#include <functional>

using namespace daotest;

namespace {

long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CDaoException& e) {
        return e.m_lErrorCode;
    }
    return 0;
}

// A table with a counter and a joined side table, like the album's items and
// thumbnails.
QString makeDatabase(int rows)
{
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/r.mdb");
    QByteArray script
        = "CREATE TABLE item (no INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, kind INTEGER DEFAULT 7, "
          "note TEXT, at DATETIME);"
          "CREATE TABLE thumb (no INTEGER, sx INTEGER, data BLOB);";
    for (int i = 1; i <= rows; ++i)
        script += "INSERT INTO item (title, note) VALUES ('t" + QByteArray::number(i) + "', 'n');";
    script += "INSERT INTO thumb VALUES (2, 160, x'01');";
    RunScript(path, script);
    return path;
}

class ItemSet : public CDaoRecordset
{
public:
    explicit ItemSet(CDaoDatabase* db)
        : CDaoRecordset(db)
    {
        m_nFields = 5;
    }
    void DoFieldExchange(CDaoFieldExchange* pFX) override
    {
        DFX_Long(pFX, "no", m_no);
        DFX_Text(pFX, "title", m_title);
        DFX_Long(pFX, "kind", m_kind);
        DFX_Text(pFX, "note", m_note);
        DFX_DateTime(pFX, "at", m_at);
    }
    qint32 m_no = 0;
    QString m_title;
    qint32 m_kind = 0;
    QString m_note;
    COleDateTime m_at;
};

QStringList walkTitles(CDaoRecordset& rs)
{
    QStringList seen;
    while (!rs.IsEOF()) {
        seen << rs.GetFieldValue(QStringLiteral("title")).ToString();
        rs.MoveNext();
    }
    return seen;
}

} // namespace

TEST(DaoRecordset, WalksRowsAndReportsTheEnds)
{
    CDaoDatabase db;
    db.Open(makeDatabase(3), true, false);
    CDaoRecordset rs(&db);
    for (int type : {dbOpenSnapshot, dbOpenDynaset}) {
        rs.Open(type, QStringLiteral("SELECT * FROM item ORDER BY no DESC"));
        EXPECT_FALSE(rs.IsBOF());
        EXPECT_EQ(rs.GetRecordCount(), 3);
        EXPECT_EQ(walkTitles(rs), QStringList({"t3", "t2", "t1"}));
        EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), DAOERR_NO_CURRENT_RECORD);
        EXPECT_EQ(errorOf([&] { rs.GetFieldValue(0); }), DAOERR_NO_CURRENT_RECORD);
        rs.MoveLast();
        EXPECT_EQ(rs.GetFieldValue(QStringLiteral("title")).ToString(), QStringLiteral("t1"));
        rs.MovePrev();
        rs.MovePrev();
        rs.MovePrev();
        EXPECT_TRUE(rs.IsBOF());
        EXPECT_EQ(errorOf([&] { rs.MovePrev(); }), DAOERR_NO_CURRENT_RECORD);
        rs.MoveFirst();
        EXPECT_EQ(rs.GetFieldValue(QStringLiteral("no")).ToLong(), 3);
        EXPECT_EQ(errorOf([&] { rs.GetFieldValue(QStringLiteral("missing")); }), DAOERR_ITEM_NOT_FOUND);

        rs.Open(type, QStringLiteral("SELECT * FROM item WHERE no > ?"), {COleVariant(99)});
        EXPECT_TRUE(rs.IsBOF());
        EXPECT_TRUE(rs.IsEOF());
        EXPECT_EQ(rs.GetRecordCount(), 0);
        EXPECT_EQ(errorOf([&] { rs.MoveFirst(); }), DAOERR_NO_CURRENT_RECORD);
        rs.Close();
    }
    // Only queries open a recordset: a statement that changes rows is refused
    // without running.
    EXPECT_EQ(errorOf([&] { rs.Open(dbOpenSnapshot, QStringLiteral("DELETE FROM item")); }),
        DAOERR_INVALID_OPERATION);
    EXPECT_EQ(errorOf([&] { rs.Open(dbOpenDynaset, QStringLiteral("DELETE FROM item RETURNING *")); }),
        DAOERR_INVALID_OPERATION);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) AS No FROM item"));
    EXPECT_EQ(rs.GetFieldValue(QStringLiteral("No")).ToLong(), 3);
}

TEST(DaoRecordset, RowsStayFixedWhileTheTableChangesDuringTheWalk)
{
    CDaoDatabase db;
    db.Open(makeDatabase(5), true, false);

    // Dynaset: the rows matched at the open, each with its present values; rows
    // added meanwhile do not join the walk, rows deleted meanwhile are passed over.
    CDaoRecordset dyn(&db);
    dyn.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM item WHERE kind = 7 ORDER BY no"));
    QStringList seen;
    while (!dyn.IsEOF()) {
        seen << dyn.GetFieldValue(QStringLiteral("title")).ToString() + QLatin1Char('/')
                + dyn.GetFieldValue(QStringLiteral("note")).ToString();
        if (seen.size() == 1) {
            db.Execute(QStringLiteral("INSERT INTO item (title) VALUES ('new')"));
            db.Execute(QStringLiteral("DELETE FROM item WHERE no = 3"));
            db.Execute(QStringLiteral("UPDATE item SET note = 'changed' WHERE no = 4"));
        }
        // The current row changed in the walk, as the re-dating does.
        dyn.Edit();
        dyn.SetFieldValue(QStringLiteral("kind"), COleVariant(8));
        dyn.Update();
        dyn.MoveNext();
    }
    EXPECT_EQ(seen, QStringList({"t1/n", "t2/n", "t4/changed", "t5/n"}));
    CDaoRecordset check(&db);
    check.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) AS n FROM item WHERE kind = 8"));
    EXPECT_EQ(check.GetFieldValue(0).ToLong(), 4);

    // Snapshot: the values as they were at the open.
    CDaoRecordset snap(&db);
    snap.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM item ORDER BY no"));
    db.Execute(QStringLiteral("UPDATE item SET title = 'renamed'"));
    db.Execute(QStringLiteral("DELETE FROM item"));
    EXPECT_EQ(walkTitles(snap), QStringList({"t1", "t2", "t4", "t5", "new"}));
    EXPECT_EQ(errorOf([&] {
        snap.MoveFirst();
        snap.Edit();
    }),
        DAOERR_READ_ONLY);
}

TEST(DaoRecordset, AddNewGivesTheCounterThroughTheLastModifiedBookmark)
{
    CDaoDatabase db;
    db.Open(makeDatabase(3), true, false);
    ItemSet rs(&db);
    rs.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM item"));
    EXPECT_EQ(rs.m_title, QStringLiteral("t1")); // members follow the current row

    // A deleted number is never handed out again.
    db.Execute(QStringLiteral("DELETE FROM item WHERE no = 3"));
    rs.AddNew();
    rs.m_title = QStringLiteral("added");
    rs.m_kind = 0; // a member set to its empty value is still written
    rs.m_at = COleDateTime(2023, 1, 2, 3, 4, 5);
    rs.Update();
    EXPECT_EQ(rs.m_title, QStringLiteral("t1")); // back on the row current before AddNew
    rs.SetBookmark(rs.GetLastModifiedBookmark());
    EXPECT_EQ(rs.m_no, 4);
    EXPECT_EQ(rs.m_title, QStringLiteral("added"));
    EXPECT_EQ(rs.m_kind, 0);
    EXPECT_EQ(rs.m_at, COleDateTime(2023, 1, 2, 3, 4, 5));
    // Every bound member is written on AddNew, a member left alone with its
    // empty value.
    EXPECT_FALSE(rs.IsFieldNull(&rs.m_note));
    EXPECT_EQ(rs.m_note, QString());
    EXPECT_EQ(rs.GetRecordCount(), 4); // the new row belongs to the set

    // Edit writes only what the caller changed: a change made meanwhile by
    // another statement to another column survives.
    rs.Edit();
    db.Execute(QStringLiteral("UPDATE item SET note = 'kept' WHERE no = 4"));
    rs.m_title = QStringLiteral("edited");
    rs.Update();
    EXPECT_EQ(rs.m_title, QStringLiteral("edited"));
    EXPECT_EQ(rs.m_note, QStringLiteral("kept"));

    // An empty table: the first row's number.
    db.Execute(QStringLiteral("CREATE TABLE other (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"));
    CDaoRecordset o(&db);
    o.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM other"));
    EXPECT_TRUE(o.IsEOF());
    o.AddNew();
    o.SetFieldValue(QStringLiteral("v"), COleVariant("x"));
    o.Update();
    o.SetBookmark(o.GetLastModifiedBookmark());
    EXPECT_EQ(o.GetFieldValue(QStringLiteral("id")).ToLong(), 1);
    EXPECT_FALSE(o.IsEOF());
}

TEST(DaoRecordset, DeleteLeavesTheRowCurrentWithoutValuesUntilTheNextMove)
{
    CDaoDatabase db;
    db.Open(makeDatabase(3), true, false);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM item ORDER BY no"));
    rs.MoveNext();
    rs.Delete();
    EXPECT_EQ(errorOf([&] { rs.GetFieldValue(0); }), DAOERR_RECORD_DELETED);
    EXPECT_EQ(errorOf([&] { rs.Edit(); }), DAOERR_RECORD_DELETED);
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue(QStringLiteral("title")).ToString(), QStringLiteral("t3"));
    EXPECT_EQ(rs.GetRecordCount(), 2);
    rs.MoveFirst();
    EXPECT_EQ(walkTitles(rs), QStringList({"t1", "t3"}));
    CDaoRecordset count(&db);
    count.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM item"));
    EXPECT_EQ(count.GetFieldValue(0).ToLong(), 2);

    // Update or field changes without AddNew or Edit are refused.
    EXPECT_EQ(errorOf([&] { rs.Update(); }), DAOERR_NO_CURRENT_RECORD_UPDATE);
    EXPECT_EQ(errorOf([&] { rs.SetFieldValue(QStringLiteral("title"), COleVariant("x")); }),
        DAOERR_NO_CURRENT_RECORD_UPDATE);
}

TEST(DaoRecordset, JoinColumnsAreReachedByTableAndJoinsAreReadOnly)
{
    CDaoDatabase db;
    db.Open(makeDatabase(3), true, false);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset,
        QStringLiteral("SELECT item.*, thumb.no, thumb.sx FROM item LEFT JOIN thumb ON item.no = "
                       "thumb.no ORDER BY item.no"));
    EXPECT_FALSE(rs.CanUpdate());
    EXPECT_EQ(errorOf([&] { rs.AddNew(); }), DAOERR_READ_ONLY);
    QList<bool> nullThumb;
    while (!rs.IsEOF()) {
        EXPECT_EQ(rs.GetFieldValue(QStringLiteral("no")), rs.GetFieldValue(QStringLiteral("[item.no]")));
        nullThumb << rs.IsFieldNull(QStringLiteral("[thumb.no]"));
        rs.MoveNext();
    }
    EXPECT_EQ(nullThumb, QList<bool>({true, false, true}));

    // A bound column missing from the query fails the open and leaves the set
    // closed.
    ItemSet bound(&db);
    EXPECT_EQ(errorOf([&] { bound.Open(dbOpenSnapshot, QStringLiteral("SELECT no, title FROM item")); }),
        DAOERR_ITEM_NOT_FOUND);
    EXPECT_FALSE(bound.IsOpen());
}
