/*
 * Turns engine result codes and errno values into the exceptions the layer throws, each with a
 * number and a readable text. An engine failure enters through ThrowEngineError, which maps the
 * code to a layer number, takes that number's standard text, appends the details and throws. Code
 * that detects an error itself constructs CDaoException directly and may leave the description
 * empty to get the same standard text. File errors take a separate path: FromErrno sorts an errno
 * into a cause and returns the exception for its caller to throw.
 */
#include "platform/dao/daoexception.h"

#include "platform/fs/win32errors.h"

#include <QStringList>
#include <cerrno>
#include <sqlite3.h>

namespace {

// Never returns an empty text: a number without a case gets the general database error. The
// constructor and ThrowEngineError both build on that.
QString describe(long code)
{
    switch (code) {
    case DAOERR_INVALID_ARGUMENT:
        return QStringLiteral("引数が無効です。");
    case DAOERR_NO_CURRENT_RECORD_UPDATE:
        return QStringLiteral("AddNew または Edit を実行せずに Update または CancelUpdate を実行しました。");
    case DAOERR_NO_CURRENT_RECORD:
        return QStringLiteral("カレント レコードがありません。");
    case DAOERR_DUPLICATE_OR_CONSTRAINT:
        return QStringLiteral("テーブルの制約に違反するため、変更できませんでした。");
    case DAOERR_FILE_NOT_FOUND:
        return QStringLiteral("ファイルが見つかりません。");
    case DAOERR_DISK_FULL:
        return QStringLiteral("ディスクの空き領域が不足しています。");
    case DAOERR_READ_ONLY:
        return QStringLiteral("データベースまたはオブジェクトが読み取り専用のため、更新できません。");
    case DAOERR_BAD_PASSWORD:
        return QStringLiteral("パスワードが正しくありません。");
    case DAOERR_NO_TRANSACTION:
        return QStringLiteral(
            "トランザクションが開始されていないため、コミットまたはロールバックできません。");
    case DAOERR_DISK_IO:
        return QStringLiteral("ディスクまたはネットワークのエラーが発生しました。");
    case DAOERR_CANCELLED:
        return QStringLiteral("ユーザーによって操作が取り消されました。");
    case DAOERR_FILE_IN_USE:
        return QStringLiteral("ファイルは既に使用されています。");
    case DAOERR_DAMAGED:
        return QStringLiteral("データベースを開けません。データベースが壊れている可能性があります。");
    case DAOERR_CANNOT_OPEN_FILE:
        return QStringLiteral("ファイルを開けません。");
    case DAOERR_TOO_FEW_PARAMETERS:
        return QStringLiteral("パラメータの数が一致しません。");
    case DAOERR_SQL_SYNTAX:
        return QStringLiteral("SQL ステートメントが正しくありません。");
    case DAOERR_NOT_A_VALID_BOOKMARK:
        return QStringLiteral("ブックマークが無効です。");
    case DAOERR_RECORD_DELETED:
        return QStringLiteral("レコードは削除されています。");
    case DAOERR_DATABASE_EXISTS:
        return QStringLiteral("データベースは既に存在します。");
    case DAOERR_INVALID_OPERATION:
        return QStringLiteral("この操作は実行できません。");
    case DAOERR_ITEM_NOT_FOUND:
        return QStringLiteral("コレクションに項目が見つかりません。");
    case DAOERR_UNRECOGNIZED_FORMAT:
        return QStringLiteral("データベースの形式を認識できません。");
    case DAOERR_OPENED_EXCLUSIVELY:
        return QStringLiteral("データベースは他のユーザーによって排他的に開かれています。");
    case DAOERR_OBJECT_INVALID:
        return QStringLiteral("オブジェクトが無効です。");
    case DAOERR_TYPE_MISMATCH:
        return QStringLiteral("データ型が一致しません。");
    default:
        return QStringLiteral("データベースのエラーが発生しました。");
    }
}

} // namespace

// Covers both numbers that ErrorNumberFor gives for an unusable file: SQLITE_CORRUPT becomes the
// first, SQLITE_NOTADB the second.
bool IsDamagedDatabaseError(long errorCode)
{
    return errorCode == DAOERR_DAMAGED || errorCode == DAOERR_UNRECOGNIZED_FORMAT;
}

// A null and an empty description both select the standard text. m_what is built from
// m_strDescription, so the class must declare m_strDescription first: members are initialised in
// declaration order.
CDaoException::CDaoException(long errorCode, const QString& description)
    : m_lErrorCode(errorCode)
    , m_strDescription(description.isEmpty() ? describe(errorCode) : description)
    , m_what(QStringLiteral("%1: %2").arg(errorCode).arg(m_strDescription).toUtf8())
{
}

long CDaoException::ErrorNumberFor(int engineCode, int systemErrno)
{
    // Extended result codes keep the primary code in their low byte: SQLITE_CONSTRAINT_UNIQUE is
    // 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
    switch (engineCode & 0xFF) {
    case SQLITE_BUSY:
        return DAOERR_OPENED_EXCLUSIVELY;
    case SQLITE_LOCKED:
        return DAOERR_FILE_IN_USE;
    case SQLITE_CORRUPT:
        return DAOERR_DAMAGED;
    case SQLITE_NOTADB:
        return DAOERR_UNRECOGNIZED_FORMAT;
    case SQLITE_CANTOPEN:
        // The only case that looks at the errno. ThrowLastError passes 0 when it has no
        // connection, which gives the general open failure.
        return systemErrno == ENOENT ? DAOERR_FILE_NOT_FOUND : DAOERR_CANNOT_OPEN_FILE;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return DAOERR_CANNOT_OPEN_FILE;
    case SQLITE_READONLY:
        return DAOERR_READ_ONLY;
    case SQLITE_IOERR:
    case SQLITE_PROTOCOL:
        return DAOERR_DISK_IO;
    case SQLITE_FULL:
        return DAOERR_DISK_FULL;
    case SQLITE_CONSTRAINT:
        return DAOERR_DUPLICATE_OR_CONSTRAINT;
    case SQLITE_MISMATCH:
        return DAOERR_TYPE_MISMATCH;
    case SQLITE_RANGE:
        return DAOERR_TOO_FEW_PARAMETERS;
    // The engine also reports a missing table or column with this code, so only its text tells
    // those from bad syntax.
    case SQLITE_ERROR:
        return DAOERR_SQL_SYNTAX;
    default:
        return DAOERR_GENERIC;
    }
}

void CDaoException::ThrowEngineError(
    int engineCode, int systemErrno, const QString& engineText, const QString& context)
{
    // Running out of memory leaves as its own type, before any message text is built.
    if ((engineCode & 0xFF) == SQLITE_NOMEM)
        throw CMemoryException();
    const long number = ErrorNumberFor(engineCode, systemErrno);
    QString text = describe(number);
    QStringList details;
    if (!context.isEmpty())
        details << context;
    if (!engineText.isEmpty())
        details << engineText;
    // With context "a.db" and engine text "disk I/O error" the suffix is " (a.db: disk I/O
    // error)"; with neither, no brackets appear.
    if (!details.isEmpty())
        text += QStringLiteral(" (") + details.join(QStringLiteral(": ")) + QStringLiteral(")");
    throw CDaoException(number, text);
}

// The file name is substituted last, so a "%1" inside it stays as it is.
CFileException::CFileException(int cause, long osError, const QString& fileName)
    : m_cause(cause)
    , m_lOsError(osError)
    , m_strFileName(fileName)
    , m_what(QStringLiteral("file error %1 (%2): %3").arg(cause).arg(osError).arg(fileName).toUtf8())
{
}

CFileException CFileException::FromErrno(int err, const QString& fileName)
{
    // Stays in force for every errno without a case below.
    int cause = genericException;
    switch (err) {
    case ENOENT:
        cause = fileNotFound;
        break;
    case ENOTDIR:
    case ENAMETOOLONG:
        cause = badPath;
        break;
    case EMFILE:
    case ENFILE:
        cause = tooManyOpenFiles;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        cause = accessDenied;
        break;
    // An exhausted quota counts as a full disk, even if the volume itself has space left.
    case ENOSPC:
    case EDQUOT:
        cause = diskFull;
        break;
    case EIO:
        cause = hardIO;
        break;
    case EBUSY:
    case ETXTBSY:
        cause = sharingViolation;
        break;
    default:
        break;
    }
    // The OS error is derived from err, not from the cause, so it does not depend on the grouping
    // above.
    return CFileException(cause, Win32ErrorFromErrno(err), fileName);
}
