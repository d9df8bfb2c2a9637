// The template databases made at build time from the schema scripts.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daorecordset.h"
#include "support/dao_testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// The templates lie in the program folder's "db" sub-folder, next to the
// executable of the build.
QString templatePath(const char* name)
{
    // The path is built from the running test program's folder, not the working directory: a
    // binary in build/tests looks in build/src/db. No check is made that the template exists, so a
    // missing one first shows when it is copied.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/db"))
        .absoluteFilePath(QString::fromUtf8(name));
}

// A private copy of a template, opened as an album is.
QString copyOf(const char* name)
{
    const QString copy = testsupport::MakeTempDir() + QLatin1Char('/') + QString::fromUtf8(name);
    // QFile::copy never overwrites, so the target name must still be free. This is an EXPECT
    // because an ASSERT returns without a value and cannot stand in a function that returns a
    // string. After a failed copy the path is returned all the same, and the caller goes on to
    // open it.
    EXPECT_TRUE(QFile::copy(templatePath(name), copy)) << name;
    return copy;
}

// Gives the first column of every row as text, in the order of the query. A query without rows
// gives an empty list, so callers can check "nothing found" by comparing with QStringList().
QStringList strings(CDaoDatabase& db, const QString& sql, const DaoParams& params = {})
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, sql, params);
    QStringList out;
    for (; !rs.IsEOF(); rs.MoveNext())
        out << rs.GetFieldValue(0).ToString();
    return out;
}

QStringList columnsOf(CDaoDatabase& db, const char* table)
{
    return strings(
        db, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {COleVariant(table)});
}

// The version 3 tables are checked as these lists with the blur columns appended, so new columns
// must come after the old ones.
const QStringList kItemColumnsV2 = {"ItemNo", "FolderNo", "MotherItemNo", "PageNo", "Title", "ItemType",
    "Ext", "ItemDateTime", "Creator", "Comment", "ExtFlag"};
const QStringList kBlurColumns = {"TebureLen", "TebureAngle", "PinbokeRadius"};
const QStringList kHitColumnsV2 = {"ItemNo", "SimilarityVal", "ExtFlag"};
const QStringList kHitBlurColumns = {"NormalTebureVal", "NormalPinbokeVal"};

} // namespace

TEST(DaoSchema, AlbumTemplateHoldsTheTablesOfVersionThree)
{
    CDaoDatabase db;
    db.Open(
        copyOf("QF_desktop.mdb"), true, false, QStringLiteral(";pwd=") + CDaoDatabase::GetBuiltInPassword());

    // Comparing the whole list also proves that SysEnv has exactly one row; a second row would add
    // a second entry.
    EXPECT_EQ(strings(db, QStringLiteral("SELECT DatabaseVersion || '/' || ApplicationVersion FROM SysEnv")),
        QStringList({"3/2.0"}));
    EXPECT_EQ(columnsOf(db, "SysEnv"),
        QStringList({"DatabaseVersion", "ApplicationName", "ApplicationVersion", "BundleMaker", "Copyright",
            "Distributor", "Language", "OriginalDate", "Platform"}));
    EXPECT_EQ(columnsOf(db, "Connection"), QStringList({"ID", "UserName", "ConnectedDate"}));
    // For the two lock tables only the presence of UserID is checked; their other columns are left
    // open.
    EXPECT_TRUE(columnsOf(db, "ItemLock").contains("UserID"));
    EXPECT_TRUE(columnsOf(db, "FolderLock").contains("UserID"));
    EXPECT_EQ(columnsOf(db, "FolderMST"),
        QStringList({"FolderNo", "MediaID", "Path", "Label", "ReadOnly", "Desktop", "ExtFlag"}));
    EXPECT_EQ(columnsOf(db, "ItemMST"), kItemColumnsV2 + kBlurColumns);
    EXPECT_EQ(columnsOf(db, "ThumbMST"),
        QStringList({"ItemNo", "ThumbDateTime", "ThumbSizeX", "ThumbSizeY", "ThumbData"}));
    EXPECT_EQ(columnsOf(db, "ThumbPos"), QStringList({"ItemNo", "ThumbPosX", "ThumbPosY"}));
    EXPECT_EQ(columnsOf(db, "TextMST"), QStringList({"ItemNo", "TextDateTime", "TextData"}));
    EXPECT_EQ(columnsOf(db, "AnnMST"), QStringList({"ItemNo", "AnnData"}));
    EXPECT_EQ(columnsOf(db, "SearchHit"), kHitColumnsV2 + kHitBlurColumns);
    EXPECT_EQ(columnsOf(db, "SearchWork"), QStringList({"ItemNo"}));

    // The lookups of the item table and the side tables have their indexes.
    const QStringList indexed = strings(db,
        QStringLiteral(
            "SELECT m.tbl_name || '(' || (SELECT group_concat(name, ',') FROM pragma_index_info(m.name)) "
            "|| ')' FROM sqlite_master AS m WHERE m.type = 'index' ORDER BY 1"));
    // Each index reads as table(columns), with the columns in index order: one on FolderNo, then
    // MotherItemNo gives "ItemMST(FolderNo,MotherItemNo)". Extra indexes do no harm, but a listed
    // one with its columns swapped fails.
    for (const char* expected : {"ItemMST(FolderNo,MotherItemNo)", "ItemMST(MotherItemNo,PageNo)",
             "ThumbMST(ItemNo)", "ThumbPos(ItemNo)", "TextMST(ItemNo)", "AnnMST(ItemNo)", "SearchHit(ItemNo)",
             "SearchWork(ItemNo)"})
        EXPECT_TRUE(indexed.contains(QString::fromUtf8(expected))) << expected;
}

TEST(DaoSchema, CountersAreNeverReusedAndFileNamesCompareExactly)
{
    CDaoDatabase db;
    db.Open(copyOf("QF_desktop.mdb"), true, false);
    db.Execute(QStringLiteral("INSERT INTO ItemMST (Title) VALUES ('a')"));
    db.Execute(QStringLiteral("INSERT INTO ItemMST (Title) VALUES ('b')"));
    // The highest number is deleted on purpose. A plain SQLite rowid table would take max + 1 and
    // hand out 2 again; only a remembered counter gives the next row 3.
    db.Execute(QStringLiteral("DELETE FROM ItemMST WHERE ItemNo = 2"));
    db.Execute(QStringLiteral("INSERT INTO ItemMST (Title, Ext) VALUES ('Photo', 'JPG')"));
    EXPECT_EQ(
        strings(db, QStringLiteral("SELECT ItemNo FROM ItemMST ORDER BY ItemNo")), QStringList({"1", "3"}));
    // Blur values of a new row say "not analysed".
    EXPECT_EQ(
        strings(db,
            QStringLiteral("SELECT TebureLen || ',' || TebureAngle || ',' || PinbokeRadius FROM ItemMST "
                           "WHERE ItemNo = 3")),
        QStringList({"-1,-1,-1"}));

    // Titles and extensions name files, so they match exactly, as folder paths do:
    // "Photo.JPG" and "photo.jpg" are two files on this file system.
    EXPECT_EQ(strings(db, QStringLiteral("SELECT ItemNo FROM ItemMST WHERE Title = ? AND Ext = ?"),
                  {COleVariant("PHOTO"), COleVariant("jpg")}),
        QStringList());
    // The same row is found with the exact spelling, so the empty result above comes from case
    // alone and not from a missing row.
    EXPECT_EQ(strings(db, QStringLiteral("SELECT ItemNo FROM ItemMST WHERE Title = ? AND Ext = ?"),
                  {COleVariant("Photo"), COleVariant("JPG")}),
        QStringList({"3"}));
    // Free texts match without regard to ASCII case.
    db.Execute(QStringLiteral("UPDATE ItemMST SET Creator = 'Tanaka' WHERE ItemNo = 3"));
    EXPECT_EQ(
        strings(db, QStringLiteral("SELECT ItemNo FROM ItemMST WHERE Creator = ?"), {COleVariant("TANAKA")}),
        QStringList({"3"}));
    db.Execute(QStringLiteral("INSERT INTO FolderMST (Path) VALUES ('Photos')"));
    db.Execute(QStringLiteral("INSERT INTO FolderMST (Path) VALUES ('photos')"));
    // Both spellings were accepted as separate rows, 1 and 2, and only the second may match.
    EXPECT_EQ(
        strings(db, QStringLiteral("SELECT FolderNo FROM FolderMST WHERE Path = ?"), {COleVariant("photos")}),
        QStringList({"2"}));
}

TEST(DaoSchema, VersionTwoTemplateLacksTheBlurColumnsAndLocalTemplateIsADatabase)
{
    CDaoDatabase v2;
    v2.Open(copyOf("QF_desktop_v2.mdb"), true, false);
    EXPECT_EQ(strings(v2, QStringLiteral("SELECT DatabaseVersion || '/' || ApplicationVersion FROM SysEnv")),
        QStringList({"2/1.0"}));
    // Equality, not containment, is what proves that the blur columns are absent.
    EXPECT_EQ(columnsOf(v2, "ItemMST"), kItemColumnsV2);
    EXPECT_EQ(columnsOf(v2, "SearchHit"), kHitColumnsV2);

    CDaoDatabase local;
    local.Open(copyOf("QF_local.mdb"), true, false);
    EXPECT_TRUE(local.IsOpen());
}
