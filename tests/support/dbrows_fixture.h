#pragma once
// A fresh album made from the template and opened, for the tests of the folder,
// item, stack and move members, with helpers that set rows up and read them
// back through the database layer itself (the album is open exclusively).
#include "platform/dao/daorecordset.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace dbrowstest {

// One album database with its local database, opened for the test.
struct Album {
    QString path;
    CdbDatabase db;

    // Makes and opens the album; false (with a test failure) when it cannot.
    bool open(const QString& dir, const QString& localName)
    {
        path = dir + QStringLiteral("/QF_desktop.mdb");
        if (CreateDesktopDB(path, localName)) {
            ADD_FAILURE() << "album not created";
            return false;
        }
        if (!db.OpenDatabase(QStringLiteral("host:tester"), LocalDBPath(localName), path, false)) {
            ADD_FAILURE() << qPrintable(db.m_strError);
            return false;
        }
        return true;
    }

    void exec(const QString& sql, const DaoParams& params = {}) { db.Execute(sql, params, dbFailOnError); }

    // The rows of a query, each as its values joined by ",".
    QStringList rows(const QString& sql, const DaoParams& params = {})
    {
        QStringList out;
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, sql, params, dbReadOnly);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs.GetFieldCount(); ++i)
                values << rs.GetFieldValue(i).ToString();
            out << values.join(QLatin1Char(','));
        }
        return out;
    }

    qint64 number(const QString& sql, const DaoParams& params = {})
    {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, sql, params, dbReadOnly);
        return rs.IsEOF() ? -999 : rs.GetFieldValue(0).ToInt64();
    }

    // A folder row, straight into the table (path and label in stored form).
    qint32 folder(const QString& relPath, bool desktop = false)
    {
        exec(QStringLiteral("INSERT INTO FolderMST (Path, Label, Desktop) VALUES (?, ?, ?)"),
            {EncodeDbText(relPath), EncodeDbText(relPath), int(desktop)});
        return qint32(number(QStringLiteral("SELECT max(FolderNo) FROM FolderMST")));
    }

    // An item row as stored, straight into the table.
    qint32 item(qint32 folderNo, const QString& title, qint32 type = IT_PICTURE, qint32 mother = 0,
        qint32 page = 0, const QString& ext = QStringLiteral("jpg"))
    {
        exec(QStringLiteral("INSERT INTO ItemMST (FolderNo, MotherItemNo, PageNo, Title, ItemType, Ext, "
                            "ItemDateTime) VALUES (?, ?, ?, ?, ?, ?, 45000.5)"),
            {folderNo, mother, page, title, type, ext});
        return qint32(number(QStringLiteral("SELECT max(ItemNo) FROM ItemMST")));
    }

    // A stack showing page `shown` with pages titled after the given names,
    // numbered 1 to n in that order; returns the stack's number, the pages'
    // numbers in pageNos.
    qint32 stack(qint32 folderNo, const QString& title, const QStringList& pages, qint32 shown = 1,
        QList<qint32>* pageNos = nullptr)
    {
        const qint32 s = item(folderNo, title, IT_STACK, 0, shown, QString());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const qint32 p = item(folderNo, pages[i], IT_PICTURE, s, qint32(i + 1));
            if (pageNos)
                *pageNos << p;
        }
        return s;
    }

    // Thumbnail, position, text and two annotation rows for an item, their
    // values derived from its number.
    void sideRows(qint32 itemNo)
    {
        exec(QStringLiteral("INSERT INTO ThumbMST VALUES (?, 45001.25, ?, ?, ?)"),
            {itemNo, itemNo + 100, itemNo + 200, QByteArray("png-") + QByteArray::number(itemNo)});
        exec(QStringLiteral("INSERT INTO ThumbPos VALUES (?, ?, ?)"), {itemNo, itemNo * 10, itemNo * 20});
        exec(QStringLiteral("INSERT INTO TextMST VALUES (?, 45002.0, ?)"),
            {itemNo, QByteArray("text ") + QByteArray::number(itemNo) + '\0'});
        exec(QStringLiteral("INSERT INTO AnnMST VALUES (?, ?)"),
            {itemNo, QStringLiteral("first %1").arg(itemNo)});
        exec(QStringLiteral("INSERT INTO AnnMST VALUES (?, ?)"),
            {itemNo, QStringLiteral("second %1").arg(itemNo)});
    }

    // The side rows of one item, table by table, without the item number.
    QStringList sideRowsOf(qint32 itemNo)
    {
        QStringList out;
        out << rows(
            QStringLiteral("SELECT ThumbDateTime, ThumbSizeX, ThumbSizeY, hex(ThumbData) FROM ThumbMST "
                           "WHERE ItemNo = ?"),
            {itemNo})
                   .join(QLatin1Char(';'));
        out << rows(QStringLiteral("SELECT ThumbPosX, ThumbPosY FROM ThumbPos WHERE ItemNo = ?"), {itemNo})
                   .join(QLatin1Char(';'));
        out << rows(
            QStringLiteral("SELECT TextDateTime, hex(TextData) FROM TextMST WHERE ItemNo = ?"), {itemNo})
                   .join(QLatin1Char(';'));
        out << rows(QStringLiteral("SELECT AnnData FROM AnnMST WHERE ItemNo = ? ORDER BY rowid"), {itemNo})
                   .join(QLatin1Char(';'));
        return out;
    }

    // How many rows the item has in ThumbMST, ThumbPos, TextMST and AnnMST.
    QString sideCounts(qint32 itemNo)
    {
        QStringList out;
        for (const char* table : {"ThumbMST", "ThumbPos", "TextMST", "AnnMST"})
            out << QString::number(
                number(QStringLiteral("SELECT count(*) FROM %1 WHERE ItemNo = ?").arg(QLatin1String(table)),
                    {itemNo}));
        return out.join(QLatin1Char(','));
    }

    // Everything the members under test can change: every row of the folder,
    // item and side tables, in a fixed order.
    QStringList dump()
    {
        QStringList out;
        out << rows(QStringLiteral("SELECT * FROM FolderMST ORDER BY FolderNo"));
        out << rows(QStringLiteral("SELECT * FROM ItemMST ORDER BY ItemNo"));
        out << rows(QStringLiteral(
            "SELECT ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, hex(ThumbData) FROM ThumbMST "
            "ORDER BY ItemNo, rowid"));
        out << rows(QStringLiteral("SELECT * FROM ThumbPos ORDER BY ItemNo, rowid"));
        out << rows(
            QStringLiteral("SELECT ItemNo, TextDateTime, hex(TextData) FROM TextMST ORDER BY ItemNo, rowid"));
        out << rows(QStringLiteral("SELECT * FROM AnnMST ORDER BY ItemNo, rowid"));
        out << rows(QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name"));
        return out;
    }

    // Makes the engine refuse a statement: a trigger that aborts when its
    // condition holds.
    void failWhen(const QString& event, const QString& condition = QStringLiteral("1"))
    {
        exec(QStringLiteral("CREATE TEMP TRIGGER injected_%1 BEFORE %2 FOR EACH ROW WHEN %3 "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                 .arg(++m_triggers)
                 .arg(event, condition));
    }

    int m_triggers = 0;
};

// The fixture: one album, opened, with the program and user folders the album
// files need.
class AlbumTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        ASSERT_TRUE(
            a.open(testsupport::MakeTempDir(QStringLiteral("album")), QStringLiteral("Local001.mdb")));
    }
    void TearDown() override
    {
        (void)a.db.CloseDatabase(); // tearing down
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }

    QStringList m_saved;
    Album a;
};

} // namespace dbrowstest
