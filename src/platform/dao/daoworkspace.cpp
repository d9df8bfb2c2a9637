#include "platform/dao/daoworkspace.h"

#include "platform/dao/daodatabase.h"
#include "platform/dao/daoengine_p.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daofiles_p.h"

#include <QFileInfo>
#include <sqlite3.h>

using namespace dao_detail;

namespace {

QByteArray savepointName(int level)
{
    return "dao_level_" + QByteArray::number(level);
}

sqlite3* openHandle(CDaoDatabase* db)
{
    if (!db || !db->IsOpen())
        throw CDaoException(DAOERR_OBJECT_INVALID, QString());
    return db->EngineHandle();
}

} // namespace

CDaoWorkspace::CDaoWorkspace(CDaoDatabase* pDatabase)
    : m_pDatabase(pDatabase)
{
}

void CDaoWorkspace::BeginTrans()
{
    sqlite3* db = openHandle(m_pDatabase);
    if (m_depth > 0 && sqlite3_get_autocommit(db))
        m_depth = 0; // the engine ended the outer transaction by itself
    if (m_depth == 0) {
        Exec(db, "BEGIN");
        ++m_begun;
    } else
        Exec(db, ("SAVEPOINT " + savepointName(m_depth)).constData());
    ++m_depth;
}

void CDaoWorkspace::CommitTrans()
{
    sqlite3* db = openHandle(m_pDatabase);
    if (m_depth == 0)
        throw CDaoException(DAOERR_NO_TRANSACTION, QString());
    if (sqlite3_get_autocommit(db)) {
        // A failure inside the transaction made the engine roll all of it back:
        // committing now would report changes that are not there.
        m_depth = 0;
        throw CDaoException(DAOERR_NO_TRANSACTION,
            QStringLiteral("トランザクションはエラーのため取り消されました。変更は保存されていません。"));
    }
    if (m_depth == 1) {
        // A commit into a file that was damaged under the connection would be
        // reported done and then lost: the transaction goes back instead.
        try {
            CDaoDatabase::CheckFileBeforeWrite(db);
        } catch (...) {
            (void)sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            CDaoDatabase::NoteWriteEnded(db);
            m_depth = 0;
            throw;
        }
    }
    try {
        if (m_depth == 1)
            Exec(db, "COMMIT");
        else
            Exec(db, ("RELEASE " + savepointName(m_depth - 1)).constData());
    } catch (...) {
        if (sqlite3_get_autocommit(db))
            m_depth = 0;
        throw;
    }
    --m_depth;
}

void CDaoWorkspace::Rollback()
{
    sqlite3* db = openHandle(m_pDatabase);
    if (m_depth == 0)
        throw CDaoException(DAOERR_NO_TRANSACTION, QString());
    if (sqlite3_get_autocommit(db)) {
        m_depth = 0; // already rolled back by the engine
        return;
    }
    if (m_depth == 1) {
        Exec(db, "ROLLBACK");
    } else {
        const QByteArray name = savepointName(m_depth - 1);
        // Counted before the rollback runs: had it failed halfway, a kept
        // statement would only be compiled once more.
        m_pDatabase->noteSavepointRollback();
        Exec(db, ("ROLLBACK TO " + name).constData());
        Exec(db, ("RELEASE " + name).constData());
    }
    --m_depth;
}

void CDaoWorkspace::CompactDatabase(
    const QString& lpszSrcName, const QString& lpszDestName, const QString& lpszLocale, int nOptions)
{
    CompactDatabase(lpszSrcName, lpszDestName, lpszLocale, nOptions, QString());
}

void CDaoWorkspace::CompactDatabase(const QString& lpszSrcName, const QString& lpszDestName,
    const QString& /*lpszLocale*/, int /*nOptions*/, const QString& lpszPassword)
{
    CheckConnectPassword(lpszPassword);
    const QFileInfo src(lpszSrcName);
    const QFileInfo dst(lpszDestName);
    if (lpszDestName.isEmpty())
        throw CDaoException(DAOERR_INVALID_ARGUMENT, QString());
    const bool inPlace = src.absoluteFilePath() == dst.absoluteFilePath()
        || (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath());
    if (!inPlace && dst.exists())
        throw CDaoException(
            DAOERR_DATABASE_EXISTS, QStringLiteral("データベースは既に存在します。(%1)").arg(lpszDestName));

    // The exclusive open keeps every other user out until the new file is in
    // place, and fails on a file that is in use, missing or no database.
    CDaoDatabase source;
    source.Open(lpszSrcName, true, false);
    sqlite3* db = source.EngineHandle();
    // A damaged file found here is marked, so that its next open repairs it.
    if (!source.QuickCheck())
        throw CDaoException(DAOERR_DAMAGED,
            QStringLiteral("データベースが壊れているため、最適化できません。(%1)").arg(lpszSrcName));

    const QString target = dst.absoluteFilePath();
    const QString tmp = MakeTempBeside(target);
    try {
        Statement vacuum = Prepare(db, QStringLiteral("VACUUM INTO ?"));
        BindValue(db, vacuum.get(), 1, COleVariant(QFileInfo(tmp).absoluteFilePath()));
        Step(db, vacuum.get());
        vacuum.reset();
        CopyPermissions(src.absoluteFilePath(), tmp);
        // Renamed while the source is still locked: no one can open the old file
        // between the check and the replacement.
        ReplaceAtomically(tmp, target);
        source.m_bNameHandedOver = true; // the compacted file is the album now
    } catch (...) {
        RemoveQuietly(tmp);
        throw;
    }
    source.Close();
}
