#pragma once
// The names an import gives before the rows that name them are committed.
//
// An imported page's files take their names (its file in the folder, its EXIF
// side file "<n>.xml") just before its rows are committed, so that no row ever
// names a file that is not whole on the disk. A process killed between the two
// leaves files under item names that no row has: a later import would take the
// numbers again, and a new picture would find another's side file under its
// own number.
//
// So each file is noted here by its name before it is named, and again once
// named, by its device, inode, size and modification and change times (to the
// nanosecond); the note goes once the rows are committed (or the files taken
// back). A note found later, its writer gone, is the mark of such a kill: each
// file it names whose row never came, which lies inside the album's folder and
// is still the very file in the very state noted, is removed
// (RecoverInterruptedImports), and the note with it. Anything else a note
// names is left, and named in the log: a note is read from the disk, and may
// have been damaged or put there by someone else. A file whose row was
// committed stays.
//
// The notes lie beside the album database, one file for a run of imports and
// one for a page imported on its own, hidden; the writer holds a lock on it
// while it is its own.
#include <QByteArray>
#include <QString>
#include <QStringList>

class CdbDatabase;

class CImportJournal
{
public:
    enum Kind { Run, Page };
    CImportJournal(const QString& dbPath, Kind kind);
    ~CImportJournal(); // a note not cleared stays on the disk
    CImportJournal(const CImportJournal&) = delete;
    CImportJournal& operator=(const CImportJournal&) = delete;

    // Notes that the file open as fd is about to be named target for item
    // itemNo. 0, or the errno value of the failure.
    int Note(qint32 itemNo, int fd, const QByteArray& target);
    // Notes the state of the file open as fd once it has taken the name
    // target: only a file still in exactly this state is the import's own.
    int Named(qint32 itemNo, int fd, const QByteArray& target);
    // The notes on the disk (for a power cut; a kill needs no flush). 0 or errno.
    int Flush();
    // The rows of the noted files are committed, or the files are gone.
    void Clear();

    // The note files beside the album database at dbPath.
    static QString PathFor(const QString& dbPath, Kind kind);

private:
    int write(char kind, qint32 itemNo, int fd, const QByteArray& target);
    QString m_path;
    int m_fd = -1;
};

// What the recovery did: files kept (their rows were committed), files removed
// (no row came), and work files removed.
struct ImportRecovery {
    int kept = 0;
    int removed = 0;
    int workFiles = 0;
    // Noted files that were left because they could not be proved the
    // import's own (outside the album's folder, or not the file named); each
    // is named in the log too.
    QStringList left;
};

// Takes care of what an import of the album killed on the way left: the files
// of its notes (above), and the hidden work files no writer holds in the side
// folder and beside the database (a copy of the template left by a kill inside
// the album's making). Nothing while an import of this process is under way or
// a transaction of the database is open. The folders of the items are swept by
// the import into them and by the folder check.
//
// Behind: the notes are read at once (two files looked up when there are
// none), the listing of the side folder and of the database's folder, which
// grows with the album, is left to a worker, so that an album's open on the
// window's thread does not wait for it; workFiles then counts nothing.
enum class WorkFileSweep { Now, Behind };
ImportRecovery RecoverInterruptedImports(CdbDatabase* db, WorkFileSweep sweep = WorkFileSweep::Now);
