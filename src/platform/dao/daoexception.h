#pragma once
// Failures of the database layer. Every operation of the layer reports a failure
// by throwing one of these, never by a return value:
//   CDaoException     an engine failure, with the engine's error number and text;
//   CMemoryException  the engine ran out of memory;
//   CFileException    repair or compaction could not make, write or put a file in
//                     place (the database under its own name is then unchanged).
#include <QByteArray>
#include <QString>
#include <exception>

// Engine error numbers. Callers tell failures apart by these numbers, which keep
// their long-established values.
enum DaoErrorNumber : long {
    DAOERR_GENERIC = 3000, // any failure without a number of its own
    DAOERR_INVALID_ARGUMENT = 3001,
    DAOERR_NO_CURRENT_RECORD_UPDATE = 3020, // Update or CancelUpdate without AddNew or Edit
    DAOERR_NO_CURRENT_RECORD = 3021,
    DAOERR_DUPLICATE_OR_CONSTRAINT = 3022,
    DAOERR_FILE_NOT_FOUND = 3024,
    DAOERR_DISK_FULL = 3026,
    DAOERR_READ_ONLY = 3027,
    DAOERR_BAD_PASSWORD = 3031,
    DAOERR_NO_TRANSACTION = 3034,
    DAOERR_DISK_IO = 3043,
    DAOERR_CANCELLED = 3059, // stopped by the user
    DAOERR_FILE_IN_USE = 3045, // the file is open elsewhere; an exclusive open is refused
    DAOERR_DAMAGED = 3049, // the file is a database but damaged
    DAOERR_CANNOT_OPEN_FILE = 3051, // no permission, a folder, a medium that is gone ...
    DAOERR_TOO_FEW_PARAMETERS = 3061,
    DAOERR_SQL_SYNTAX = 3075,
    DAOERR_NOT_A_VALID_BOOKMARK = 3159,
    DAOERR_RECORD_DELETED = 3167,
    DAOERR_DATABASE_EXISTS = 3204,
    DAOERR_INVALID_OPERATION = 3219,
    DAOERR_ITEM_NOT_FOUND = 3265, // no field of that name
    DAOERR_UNRECOGNIZED_FORMAT = 3343, // not a database at all
    DAOERR_OPENED_EXCLUSIVELY = 3356, // another process holds the database exclusively
    DAOERR_OBJECT_INVALID = 3420, // the database or recordset is not open
    DAOERR_TYPE_MISMATCH = 3464,
};

// True for the numbers that say the file itself is damaged or not a database: the
// only failures for which repairing the file can help.
[[nodiscard]] bool IsDamagedDatabaseError(long errorCode);

class CDaoException : public std::exception
{
public:
    CDaoException(long errorCode, const QString& description);

    long m_lErrorCode;
    QString m_strDescription;

    long GetErrorCode() const { return m_lErrorCode; }
    QString GetDescription() const { return m_strDescription; }
    const char* what() const noexcept override { return m_what.constData(); }

    // The exception for a failed engine call: the engine's result code (extended
    // codes allowed), the operating system's errno of the failing file call (0 when
    // none), the engine's own text and what was being done (a file name, for
    // instance). Throws CMemoryException instead when the engine ran out of memory.
    [[noreturn]] static void ThrowEngineError(
        int engineCode, int systemErrno, const QString& engineText, const QString& context = QString());
    // The error number that an engine result code maps onto.
    static long ErrorNumberFor(int engineCode, int systemErrno);

private:
    QByteArray m_what;
};

class CMemoryException : public std::exception
{
public:
    const char* what() const noexcept override { return "MemoryException"; }
};

class CFileException : public std::exception
{
public:
    // The causes keep the class library's numbering.
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException(int cause, long osError, const QString& fileName);
    // From the errno of a failed file call.
    static CFileException FromErrno(int err, const QString& fileName);

    int m_cause;
    long m_lOsError; // the Windows error code of the failure
    QString m_strFileName;

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};
