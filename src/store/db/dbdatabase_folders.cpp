// Folder rows: one row per registered folder of the album (its root row with an
// empty path, and each subfolder by its path relative to the root), and the
// folder cursor that walks them.
#include "platform/dao/daorecordset.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbdatabase_rows_p.h"
#include "store/db/storedtext.h"

#include <sqlite3.h>

namespace {

const QString kDbNotOpen = QStringLiteral("データベースが開かれていません。");

void readFolderRow(const CdbFolderRecordset& rs, FolderData& data, bool withNumber)
{
    if (withNumber)
        data.FolderNo = rs.m_FolderNo;
    // MediaID is a volume serial: a Long column keeps its 32 bits.
    data.MediaID = quint32(rs.m_MediaID);
    data.Label = rs.m_Label;
    data.Path = rs.m_Path;
    data.Desktop = rs.m_Desktop;
    data.ReadOnly = rs.m_ReadOnly;
    data.ExtFlag = quint32(rs.m_ExtFlag);
}

// The part of a bracket expression between "[" and "]" (Jet form: a leading "!"
// negates, "a-z" is a range) as a GLOB set. GLOB reads a leading "^" as the
// negation and "-" between two characters as a range, so a literal "^" is put
// after the other members (a range from "^" becomes "^" and the range from the
// character after it) and a literal "-" comes last.
QString globSet(const QString& content)
{
    bool negate = false;
    QString body = content;
    if (body.startsWith(QLatin1Char('!'))) {
        negate = true;
        body.remove(0, 1);
    }
    const QChar caretChar(QLatin1Char('^'));
    QString members;
    bool caret = false;
    bool dash = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        QChar c = body[i];
        if (i + 2 < body.size() && body[i + 1] == QLatin1Char('-')) {
            const QChar last = body[i + 2];
            i += 2;
            if (c == caretChar) {
                caret = true;
                if (last <= caretChar)
                    continue;
                c = QChar(caretChar.unicode() + 1);
            }
            members += c;
            members += QLatin1Char('-');
            members += last;
        } else if (c == caretChar) {
            caret = true;
        } else if (c == QLatin1Char('-')) {
            dash = true;
        } else {
            members += c;
        }
    }
    if (caret)
        members += caretChar;
    if (dash)
        members += QLatin1Char('-');
    if (members.isEmpty())
        return negate ? QStringLiteral("?") : QString();
    if (!negate && members == QStringLiteral("^"))
        return members; // outside a set "^" is an ordinary character
    if (!negate && members.startsWith(caretChar))
        members = members.mid(1) + caretChar; // only "^-" gets here
    return QLatin1Char('[') + (negate ? QStringLiteral("^") : QString()) + members + QLatin1Char(']');
}

// A folder pattern (Jet form: "*" any run, "?" one character, "#" one digit,
// "[...]" one character of a set, "[!...]" one character outside it) as a GLOB
// pattern: paths are compared exactly, as the file system does. A "[" without
// its "]" stands for itself.
QString globFromFolderPattern(const QString& pattern)
{
    QString glob;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('*') || c == QLatin1Char('?')) {
            glob += c;
        } else if (c == QLatin1Char('#')) {
            glob += QStringLiteral("[0-9]");
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) {
                glob += QStringLiteral("[[]");
            } else {
                glob += globSet(pattern.mid(i + 1, close - i - 1));
                i = close;
            }
        } else {
            glob += c;
        }
    }
    return glob;
}

// Opens the folder cursor on a statement; a walk still open is ended first.
bool openFolderCursor(CdbDatabase& db, const QString& sql, const DaoParams& params)
{
    if (!db.m_pFolderRS) {
        db.m_strError = kDbNotOpen;
        return false;
    }
    return db.Guarded([&] {
        if (db.m_pFolderRS->IsOpen())
            db.m_pFolderRS->Close();
        db.m_pFolderRS->Open(dbOpenSnapshot, sql, params, dbReadOnly);
        return true;
    });
}

} // namespace

QString CdbDatabase::EscapeFolderPattern(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

bool CdbDatabase::AddFolder(FolderData& data)
{
    // A row is found again by its whole path; a cut one would never match and
    // each look would add another.
    if (!FitsDbText(data.Path)) {
        m_strError = kDbErrFolderPathTooLong;
        return false;
    }
    FolderData stored;
    EncodeFolderData(data, stored);
    // One statement with its number read back: distributing items makes a row
    // for each new date folder, and a set opened, filled and read again for each
    // cost more than the row itself.
    return Guarded([&] {
        Execute(QStringLiteral("INSERT INTO FolderMST (MediaID, Path, Label, ReadOnly, Desktop, ExtFlag) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
            {qint32(stored.MediaID), stored.Path, stored.Label, int(stored.ReadOnly), int(stored.Desktop),
                qint32(stored.ExtFlag)},
            dbFailOnError);
        data.FolderNo = qint32(sqlite3_last_insert_rowid(EngineHandle()));
        return true;
    });
}

bool CdbDatabase::UpdateFolder(const FolderData& data)
{
    if (!FitsDbText(data.Path)) {
        m_strError = kDbErrFolderPathTooLong;
        return false;
    }
    FolderData stored;
    EncodeFolderData(data, stored);
    return Guarded([&] {
        Execute(QStringLiteral(
                    "UPDATE FolderMST SET MediaID = ?, Label = ?, Path = ?, Desktop = ?, ReadOnly = ?, "
                    "ExtFlag = ? WHERE FolderNo = ?"),
            {qint32(stored.MediaID), stored.Label, stored.Path, int(stored.Desktop), int(stored.ReadOnly),
                qint32(stored.ExtFlag), stored.FolderNo},
            dbFailOnError);
        return true;
    });
}

bool CdbDatabase::DeleteFolder(qint32 folderNo)
{
    return GuardedTrans([&] {
        dbrows::DeleteSideRows(
            *this, QStringLiteral("SELECT ItemNo FROM ItemMST WHERE FolderNo = ?"), {folderNo});
        Execute(QStringLiteral("DELETE FROM ItemMST WHERE FolderNo = ?"), {folderNo}, dbFailOnError);
        Execute(QStringLiteral("DELETE FROM FolderMST WHERE FolderNo = ?"), {folderNo}, dbFailOnError);
        return true;
    });
}

bool CdbDatabase::GetFolder(FolderData& data)
{
    return Guarded([&] {
        CdbFolderRecordset rs(this);
        rs.Open(
            dbOpenSnapshot, QStringLiteral("SELECT * FROM FolderMST WHERE FolderNo = ?"), {data.FolderNo});
        if (rs.IsEOF()) {
            rs.Close();
            m_strError = QStringLiteral("指定されたFolderNo(%1)は存在していません。").arg(data.FolderNo);
            return false;
        }
        readFolderRow(rs, data, false);
        rs.Close();
        DecodeFolderData(data);
        return true;
    });
}

bool CdbDatabase::GetFolderByPath(FolderData& data)
{
    const QString stored = EncodeDbText(data.Path);
    return Guarded([&] {
        CdbFolderRecordset rs(this);
        if (data.Path.isEmpty())
            rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM FolderMST WHERE Desktop <> 0"));
        else
            rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM FolderMST WHERE Path = ?"), {stored});
        if (rs.IsEOF()) {
            rs.Close();
            m_strError = QStringLiteral("指定されたPath(%1)は存在していません。").arg(data.Path);
            return false;
        }
        readFolderRow(rs, data, true);
        rs.Close();
        DecodeFolderData(data);
        return true;
    });
}

bool CdbDatabase::FirstTopFolder()
{
    // The root row and the folders directly below it: paths without a separator.
    return openFolderCursor(*this, QStringLiteral("SELECT * FROM FolderMST WHERE instr(Path, '/') = 0"), {});
}

bool CdbDatabase::FirstFolder()
{
    return openFolderCursor(*this, QStringLiteral("SELECT * FROM FolderMST"), {});
}

bool CdbDatabase::FirstFolderLike(const QString& pattern)
{
    // The stored form changes only "'" and "|", neither of which is special in a
    // pattern, and applying it twice changes nothing: a pattern in either form
    // matches the stored paths.
    return openFolderCursor(*this, QStringLiteral("SELECT * FROM FolderMST WHERE Path GLOB ?"),
        {globFromFolderPattern(EncodeDbText(pattern))});
}

bool CdbDatabase::FirstFolderByPath()
{
    return openFolderCursor(*this, QStringLiteral("SELECT * FROM FolderMST ORDER BY Path"), {});
}

bool CdbDatabase::NextFolder(FolderData& data, bool& end)
{
    if (!m_pFolderRS || !m_pFolderRS->IsOpen()) {
        m_strError = kDbErrFirstNotRun;
        return false;
    }
    return Guarded([&] {
        if (m_pFolderRS->IsEOF()) {
            data.FolderNo = -1;
            end = true;
            return true;
        }
        readFolderRow(*m_pFolderRS, data, true);
        end = false;
        m_pFolderRS->MoveNext();
        DecodeFolderData(data);
        return true;
    });
}

namespace {

// Hands every row of the folder cursor just opened to visit until it returns
// false, and closes the cursor however the walk ends.
bool walkFolderCursor(CdbDatabase& db, bool opened, const std::function<bool(const FolderData&)>& visit)
{
    if (!opened)
        return false;
    for (;;) {
        FolderData row;
        bool end = false;
        if (!db.NextFolder(row, end)) {
            (void)db.EndFolder(); // the read failed already
            return false;
        }
        if (end || !visit(row))
            break;
    }
    // The rows are read: a cursor that will not close is reopened by the next walk.
    (void)db.EndFolder();
    return true;
}

} // namespace

bool CdbDatabase::ForEachFolder(const std::function<bool(const FolderData&)>& visit)
{
    return walkFolderCursor(*this, FirstFolder(), visit);
}

bool CdbDatabase::ForEachFolderByPath(const std::function<bool(const FolderData&)>& visit)
{
    return walkFolderCursor(*this, FirstFolderByPath(), visit);
}

bool CdbDatabase::EndFolder()
{
    if (!m_pFolderRS || !m_pFolderRS->IsOpen()) {
        m_strError = kDbErrFirstNotRun;
        return false;
    }
    return Guarded([&] {
        m_pFolderRS->Close();
        return true;
    });
}
