// Typed queries: every column read by position gives what a recordset's field
// value of that column converts to, whatever kind of value the row stores.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daoquery.h"
#include "platform/dao/daorecordset.h"
#include "support/dao_testutil.h"

#include <functional>
#include <vector>

using namespace daotest;

namespace {

// Checks CDaoQuery, which reads columns by position, against CDaoRecordset, using a small database
// that each test builds for itself. One test first copies the recordset's field values into a
// table of variants, then steps the same SELECT as a typed query and compares each cell with the
// variant's own conversion. The other covers parameters, reads outside a row and refused
// statements. Refusals go through errorOf, which turns a CDaoException into its code and gives 0
// when nothing was thrown, so an expected refusal that does not happen fails the comparison.
long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CDaoException& e) {
        return e.m_lErrorCode;
    }
    return 0;
}

// One column of each declared kind and one without a type, each row storing
// one value in all of them: the columns' affinities turn some values into their
// own kind and leave the others as they are.
QString makeDatabase()
{
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/q.mdb");
    // SQLite derives the affinity from the declared type: l is INTEGER, d REAL, x TEXT, s, t and f
    // NUMERIC, while y and n convert nothing. So '12' is stored as the integer 12 in l but stays
    // text in x and n, and 7 becomes the text '7' in x.
    QByteArray script = "CREATE TABLE val (l INTEGER, s SINGLE, d DOUBLE, t DATETIME, x TEXT, y BLOB, n, "
                        "f BOOLEAN);";
    // The list reaches for edges: 4294967297 is 2^32 + 1 and does not fit 32 bits, '' and x'' are
    // empty but not NULL, and x'313233' is a blob whose bytes spell 123. Each literal makes one
    // row, so the row counts of 20 in both tests must follow any change here.
    const char* values[] = {"NULL", "0", "-1", "7", "4294967297", "-4294967297", "1e12", "3.7", "-2.5", "0.5",
        "'abc'", "'12'", "' 42 '", "'3.25'", "'日本語の題'", "''", "x''", "x'00ff'", "x'313233'", "45000.75"};
    for (const char* v : values)
        script += QByteArray("INSERT INTO val VALUES (") + v + ", " + v + ", " + v + ", " + v + ", " + v
            + ", " + v + ", " + v + ", " + v + ");";
    RunScript(path, script);
    return path;
}

// The ninth column is an expression, which has no declared type. The order by rowid lets the rows
// of two separate walks be paired by their index.
const QString kSelect = QStringLiteral("SELECT l, s, d, t, x, y, n, f, l + 1 AS sum FROM val ORDER BY rowid");

} // namespace

TEST(DaoQuery, EveryTypedReadIsTheRecordsetsFieldValueConverted)
{
    CDaoDatabase db;
    db.Open(makeDatabase(), true, false);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, kSelect, dbReadOnly);
    std::vector<std::vector<COleVariant>> expected;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::vector<COleVariant>& row = expected.emplace_back();
        for (int c = 0; c < rs.GetFieldCount(); ++c)
            row.push_back(rs.GetFieldValue(c));
    }
    rs.Close();
    ASSERT_EQ(expected.size(), 20u);

    // Each reading of one kind walks the query anew: the engine may convert a
    // stored value in place once it was read in another kind.
    struct Reading {
        const char* kind;
        std::function<void(const CDaoQuery&, int, const COleVariant&)> check;
    };
    const Reading readings[] = {
        {"null", [](const CDaoQuery& q, int c, const COleVariant& v) { EXPECT_EQ(q.IsNull(c), v.IsNull()); }},
        {"long", [](const CDaoQuery& q, int c, const COleVariant& v) { EXPECT_EQ(q.Long(c), v.ToLong()); }},
        {"single",
            [](const CDaoQuery& q, int c, const COleVariant& v) { EXPECT_EQ(q.Single(c), v.ToSingle()); }},
        {"double",
            [](const CDaoQuery& q, int c, const COleVariant& v) { EXPECT_EQ(q.Double(c), v.ToDouble()); }},
        {"date",
            [](const CDaoQuery& q, int c, const COleVariant& v) {
                const COleDateTime got = q.Date(c);
                const COleDateTime want = v.ToDate();
                // The status is compared too, as the number alone would not tell a date that is
                // not valid from a valid one.
                EXPECT_EQ(got.GetStatus(), want.GetStatus());
                EXPECT_EQ(got.m_dt, want.m_dt);
            }},
        {"text",
            [](const CDaoQuery& q, int c, const COleVariant& v) {
                const QString got = q.Text(c);
                EXPECT_EQ(got, v.ToString());
                // Qt's == takes a null string and an empty one as equal, so only this line tells a
                // NULL from a stored ''.
                EXPECT_EQ(got.isNull(), v.ToString().isNull());
            }},
        {"binary",
            [](const CDaoQuery& q, int c, const COleVariant& v) {
                const QByteArray got = q.Binary(c);
                EXPECT_EQ(got, v.ToBytes());
                EXPECT_EQ(got.isNull(), v.ToBytes().isNull());
            }},
    };
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.kind);
        CDaoQuery q(db, kSelect);
        ASSERT_EQ(q.ColumnCount(), 9);
        size_t row = 0;
        while (q.Step()) {
            // Stops before expected is indexed past its end if the query gives too many rows; the
            // check after the loop catches too few.
            ASSERT_LT(row, expected.size());
            for (int c = 0; c < q.ColumnCount(); ++c) {
                SCOPED_TRACE(testing::Message() << "row " << row << " column " << c);
                reading.check(q, c, expected[row][size_t(c)]);
            }
            ++row;
        }
        EXPECT_EQ(row, expected.size());
    }
}

TEST(DaoQuery, ParametersRowsAndRefusals)
{
    CDaoDatabase db;
    db.Open(makeDatabase(), true, false);

    // The first value matches the row of 7 through l, the second the Japanese title through x. The
    // insertion order puts the 7 first, and its x reads as text.
    CDaoQuery some(db, QStringLiteral("SELECT x FROM val WHERE l = ? OR x = ? ORDER BY rowid"),
        DaoParams{7, QStringLiteral("日本語の題")});
    EXPECT_EQ(errorOf([&] { (void)some.Text(0); }), DAOERR_NO_CURRENT_RECORD);
    ASSERT_TRUE(some.Step());
    EXPECT_EQ(some.Text(0), QStringLiteral("7"));
    EXPECT_EQ(errorOf([&] { (void)some.Text(1); }), DAOERR_ITEM_NOT_FOUND);
    ASSERT_TRUE(some.Step());
    EXPECT_EQ(some.Text(0), QStringLiteral("日本語の題"));
    // The end stays the end: the statement is not run again.
    EXPECT_FALSE(some.Step());
    EXPECT_FALSE(some.Step());
    EXPECT_EQ(errorOf([&] { (void)some.Long(0); }), DAOERR_NO_CURRENT_RECORD);

    // The constructor itself must throw in this and the following refusals, since Step is not
    // called on any of these queries.
    EXPECT_EQ(errorOf([&] { CDaoQuery q(db, QStringLiteral("DELETE FROM val")); }), DAOERR_INVALID_OPERATION);
    EXPECT_EQ(
        errorOf([&] { CDaoQuery q(db, QStringLiteral("SELECT 1; DELETE FROM val")); }), DAOERR_SQL_SYNTAX);
    EXPECT_EQ(errorOf([&] { CDaoQuery q(db, QStringLiteral("SELECT x FROM val WHERE l = ?")); }),
        DAOERR_TOO_FEW_PARAMETERS);
    CDaoRecordset count(&db);
    count.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM val"), dbReadOnly);
    EXPECT_EQ(count.GetFieldValue(0).ToLong(), 20) << "a refused statement changed nothing";
    count.Close();

    CDaoDatabase closed;
    EXPECT_EQ(errorOf([&] { CDaoQuery q(closed, QStringLiteral("SELECT 1")); }), DAOERR_OBJECT_INVALID);
}
