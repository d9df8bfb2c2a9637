#pragma once
// Helpers shared by the database layer's tests: fixture databases made with the
// engine itself.
#include "platform/dao/daodatabase.h"
#include "support/testenv.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace daotest {

// Runs a script on a database file, creating it when missing.
inline void RunScript(const QString& path, const QByteArray& script)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK);
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, script.constData(), nullptr, nullptr, &msg);
    EXPECT_EQ(rc, SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
}

// One number from a query on a database file, read without the layer.
inline qint64 QueryNumber(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    qint64 v = -999;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

// Bytes that are no page of any kind (nor anything else), the same at every
// run: what a stray write or a failing disk leaves.
inline QByteArray Garbage(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    quint32 x = seed;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return bytes;
}

// Makes every statement of that kind (INSERT, UPDATE or DELETE) on the table fail
// in the engine, for as long as the connection stays open: a temporary trigger,
// so the file itself keeps no trace of it.
inline void RefuseOn(CDaoDatabase& db, const QString& table, const QString& kind)
{
    db.Execute(QStringLiteral("CREATE TEMP TRIGGER refuse_%1_%2 BEFORE %2 ON %1 "
                              "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                   .arg(table, kind));
}

// Takes RefuseOn back.
inline void AllowAgain(CDaoDatabase& db, const QString& table, const QString& kind)
{
    db.Execute(QStringLiteral("DROP TRIGGER temp.refuse_%1_%2").arg(table, kind));
}

} // namespace daotest
