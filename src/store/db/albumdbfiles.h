#pragma once
// The database files an album needs before it can be opened: its album database
// and its per-user local database. Both are copies of the templates in the
// program folder's "db" sub-folder; the program never makes a database any other
// way. Beside an album database lie its backup copy (".bk") and, after a failed
// repair, the damaged file set aside (".bkbk").
//
// Folders are given without a trailing "/"; g_ProgramDir and g_UserDataDir (which
// end in "/") are read at each call.
#include <QString>

// The template of every album database, and of every local database.
QString AlbumTemplatePath();
QString LocalTemplatePath();
// The template of the earlier form of album database (version 2, before the
// shake and defocus columns): a repair of such an album takes the rows every
// album has from it, so that the album keeps its form and is upgraded as any
// album of that form is.
QString EarlierAlbumTemplatePath();

// Where the per-user local databases lie, and the full path of one of them.
QString LocalDBFolder();
QString LocalDBPath(const QString& localDBName);
// Where the album databases of removable media lie (their media may be
// write-protected, or gone while the album is listed).
QString RemovableDBFolder();

// The backup copy beside an album database, and the damaged file set aside there.
QString BackupDBPath(const QString& dbPath);
QString DamagedDBPath(const QString& dbPath);

// An album whose database was replaced by its backup may hold files the
// backup has no rows for (items added after it was made). The mark beside the
// database says so until the folder check has taken those files back in.
QString FolderCheckMarkPath(const QString& dbPath);
void MarkForFolderCheck(const QString& dbPath);
bool NeedsFolderCheck(const QString& dbPath);
void ClearFolderCheckMark(const QString& dbPath);

// A free local database name "Local001.mdb" ... "Local999.mdb" (the first number
// with nothing at its path), or "" when all are taken. Creates the folder.
QString MakeLocalDBName();
// The album database name for a medium's volume serial: the eight upper-case
// hexadecimal digits split by a hyphen, ".mdb" appended ("1A2B-3C4D.mdb").
// Creates the folder.
QString MakeRemovableDBName(quint32 serial);

// Creates the album database at path and the local database of that name from the
// templates where no file is there yet (a folder in the way counts as no file and
// makes the copy fail). false when both files exist afterwards; true after a
// failure, which has been shown: "データベースの作成に失敗しました。(1)" for the
// album database, "(3)" for the local one.
bool CreateDesktopDB(const QString& path, const QString& localDBName);

// Copies source into a new, uniquely named file in target's folder, written out
// to disk, so that the caller can rename it into place in one step. Returns the
// new file's path, or "" when the copy failed (nothing is left behind then).
// The copy is named "." + target's name + "." + this program's mark (see
// workfilename.h); its writer holds it (see workfiles.h) while it writes.
QString CopyToTempBeside(const QString& source, const QString& target);
// A copy of a file made whole beside its target with no name (a kill leaves
// nothing), then put in the target's place in one step. Where the file system
// makes no unnamed files, the copy has a marked name (as CopyToTempBeside's)
// that the next open's sweep takes should a kill come.
class UnnamedCopy
{
public:
    UnnamedCopy() = default;
    ~UnnamedCopy(); // a copy not put in place goes
    UnnamedCopy(const UnnamedCopy&) = delete;
    UnnamedCopy& operator=(const UnnamedCopy&) = delete;
    // Copies source, written out to the disk, for target. false when the copy
    // failed (nothing is left behind then).
    bool Make(const QString& source, const QString& target);
    // Puts the copy in target's place, replacing what is there. false on a
    // failure, target unchanged.
    bool PutInPlace();

private:
    QString m_target;
    int m_fd = -1;
    QString m_named;
};

// The copies of CopyToTempBeside for target that a kill left before they took
// its name, and the database engine's marked copies of it (a compaction's, a
// repair's, with their "-journal", "-wal", "-shm"), removed when no writer
// holds them; the number removed. Only names with the program's mark go: a
// user's file that looks like one stays. Made again at each try, they would
// pile up beside an album.
int RemoveAbandonedCopiesBeside(const QString& target);
