#pragma once
// A run of imports into one album made as one action of the user (the files
// chosen in the import dialog). Waiting for the disk once for every file made
// the import several times slower than the copy itself: the picture, its EXIF
// side file and the album's log were each flushed on their own, one after the
// other. In a run, the pages are committed a group at a time instead:
//
//  - a page's file (and its side file) is written under a temporary name in
//    its folder and its write-out to the disk starts at once, while the import
//    goes on with its rows and with the next files;
//  - the page's rows go into the group's transaction;
//  - once the group is full, or the run ends, every file of the group is
//    flushed, renamed to its own name, the folders flushed, and only then is the
//    group's transaction committed.
//
// So a row never reaches the disk before its file is whole there: after a crash
// no row names a file that is missing or short, and a file under an item's name
// is always whole. A group whose files or rows cannot be kept leaves neither
// (the pages whose file failed lose their rows; a failed commit takes back the
// files), and the failure is reported by MakeRoom or Finish.
//
// Each file is noted in the run's journal (see CImportJournal) before it takes
// its name, and its state once named: a kill between the names and the commit
// leaves the note, and the next run or folder check removes the files that no
// committed row names and that are still exactly as named. A page imported on
// its own takes its names by the same step, just before its own commit.
//
// What a kill anywhere in the program's writes into an album may leave, and
// who takes it away (a "mark" is the check digits of workfilename.h; a sweep
// removes only a regular file, no link, that no writer holds):
//
//  leftover                          | its name and mark            | swept by, when
//  ----------------------------------+------------------------------+------------------------------------
//  staged or copied file, import     | ".orrinda-copy-" + mark      | the import into the folder, its
//   or copy                          |                              |  first visit; the folder check
//  picture saved for an item         | ".orrinda-store-" + mark     | the same
//   [.ext]                           |  [+ "." + ext]               |
//  picture saved over its file       | ".orrinda-save-" + mark      | the same
//  side file not yet named           | "<n>.xml." + mark            | the recovery below, at the album's
//   (side folder)                    |                              |  first open in a process and after a
//                                    |                              |  kill's note
//  item file named, its rows not     | the item's own name, in the  | the recovery (RecoverInterrupted-
//   committed                        |  journal with device, inode, |  Imports): before a run, a lone
//                                    |  size, both times            |  page's import, a folder check
//  the import's journal              | ".<album>.import",           | the same, once every noted file is
//                                    |  ".<album>.import-page"      |  decided
//  template copy of an album's       | ".<album>." + mark           | the album's making tried again; the
//   making                           |                              |  album's first open in a process
//  weekly backup's copy              | none (made unnamed, linked   | nothing to sweep; without unnamed
//                                    |  in when whole)              |  files ".<album>.bk." + mark, as below
//  compaction's or repair's copy,    | ".<album>." + mark,          | the album's first open in a process
//   written by the engine by name,   |  ".<album>.repair." + mark,  |  (RemoveAbandonedCopiesBeside); a
//   and the engine's "-journal",     |  + "-journal"/"-wal"/"-shm"  |  companion once its copy is gone
//   "-wal", "-shm" beside it         |                              |
//  EXIF side file written whole      | none (unnamed, linked in);   | nothing to sweep; else as the side
//                                    |  else "<n>.xml." + mark      |  file not yet named
//
// The album's log is flushed on a worker after each group's commit (see
// CDeferredCommitSync); the run's end waits for the last flush.
#include "pipeline/import/importjournal.h"
#include "store/db/deferredcommitsync.h"
#include "store/sidefiles/workfiles.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

class CdbDatabase;
class CImportRun;

// The steps of an import between which a process may be killed: after a page's
// file is stored under its hidden name; in a run's group after its files are
// noted, after each file is named, after all are named and their folders
// flushed, after its commit; for a page outside a run after its files are
// named and after its commit. A hook set here is called at each (a test stops
// the process there as a kill would); nullptr takes it away.
enum class ImportStep {
    PageStored,
    GroupNoted,
    FileNamed,
    GroupNamed,
    GroupCommitted,
    PageNamed,
    PageCommitted
};
using ImportStepHook = void (*)(ImportStep step);
void SetImportStepHook(ImportStepHook hook);
// Calls the hook, when one is set.
void PassImportStep(ImportStep step);

// How the run puts one file's data on the disk: 0, or the errno value of the
// failure. fdatasync unless replaced (a test makes the disk refuse a file with
// it); nullptr puts fdatasync back.
using ImportFileFlush = int (*)(int fd);
void SetImportFileFlush(ImportFileFlush flush);

// Workers that put files on the disk one after another while the import goes
// on with the next files, so that the group's end finds them done.
class CFileFlusher
{
public:
    struct Ticket {
        int fd = -1; // the worker's own descriptor of the file
        bool done = false;
        int error = 0; // errno of a failed flush
    };

    explicit CFileFlusher(int workers);
    ~CFileFlusher(); // after the files handed over are flushed
    CFileFlusher(const CFileFlusher&) = delete;
    CFileFlusher& operator=(const CFileFlusher&) = delete;

    // Flushes the file open as fd (a descriptor of its own is taken); nullptr
    // when none can be taken.
    std::shared_ptr<Ticket> Post(int fd);
    // The flush's outcome once it has ended: 0 or its errno value.
    int Wait(const std::shared_ptr<Ticket>& ticket);

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Ticket>> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

// Files of one page written under temporary names in their folders and not
// yet on the disk. Those not handed to the run are deleted with this object.
class CPendingPageFiles
{
public:
    // With a run, each file goes to the disk on the run's workers at once.
    explicit CPendingPageFiles(CImportRun* run = nullptr)
        : m_run(run)
    {
    }
    ~CPendingPageFiles();
    CPendingPageFiles(CPendingPageFiles&& other) noexcept;
    CPendingPageFiles& operator=(CPendingPageFiles&&) = delete;
    CPendingPageFiles(const CPendingPageFiles&) = delete;
    CPendingPageFiles& operator=(const CPendingPageFiles&) = delete;

    // Takes the written file `temp` (its descriptor `fd` is taken over too;
    // -1: opened here) that becomes `target`; its write-out starts now, and the
    // file is held as a work file in use (see workfiles.h). With `replace`, an
    // older file of that name is replaced (a side file), else the name must
    // still be free then (an item's file).
    void Add(int fd, const QString& temp, const QString& target, bool replace);
    bool IsEmpty() const { return m_files.empty(); }
    // The temporary file that becomes `target`, or an empty text.
    QString TemporaryOf(const QString& target) const;
    // Deletes every file not handed over yet, and those named already.
    void Discard();
    // For the page of item itemNo imported outside a run, before its rows are
    // committed: its files are put on the disk, noted in `journal`, given their
    // names and their folders flushed. 0, or the errno value of the failure;
    // Discard then takes back what was named.
    int NameAlone(qint32 itemNo, CImportJournal& journal);
    // After the commit of a page named by NameAlone: the files are its item's.
    void KeepNamed() { Keep(); }
    // Work of the page that goes on after the page's own call (its thumbnail,
    // while the next file is read and examined). The run ends it before the
    // group's files take their names: `finish(true)` writes what is left of
    // the page's rows into the group's transaction and answers false when the
    // page cannot be kept, after telling the user why; the page then goes,
    // rows and files, and the run goes on. `finish(false)`: the group is lost
    // anyway, the work is only waited for. Destroying the work waits for it.
    void SetFinisher(std::function<bool(bool write)> finish) { m_finish = std::move(finish); }

private:
    // The files are under their names and named by committed rows.
    void Keep();
    friend class CImportRun;
    struct File {
        int fd = -1;
        QByteArray temp;
        QByteArray target;
        bool replace = false;
        bool renamed = false;
        std::shared_ptr<CFileFlusher::Ticket> flush; // null: flushed at the group's end
    };
    CImportRun* m_run = nullptr;
    std::vector<File> m_files;
    qint32 m_itemNo = 0;
    std::function<bool(bool write)> m_finish;
};

class CImportRun
{
public:
    // Pages of one group: a crash loses at most the rows of these (their
    // files, never flushed under their names, are not found as items either).
    static constexpr int kGroupPages = 16;
    // Bytes a group may leave to be flushed at its end.
    static constexpr qint64 kGroupBytes = qint64(128) << 20;

    explicit CImportRun(CdbDatabase& db, int groupPages = kGroupPages);
    ~CImportRun(); // Finish()
    CImportRun(const CImportRun&) = delete;
    CImportRun& operator=(const CImportRun&) = delete;

    // The run of the database, or nullptr.
    static CImportRun* ActiveFor(const CdbDatabase* db);

    // Commits the open group and waits for the album's log to be flushed.
    // false when something of the run could not be kept: the database's error
    // text says why (see LastErrno for a file's failure).
    bool Finish();

    // Before the next file: commits the group when it is full. false as Finish.
    bool MakeRoom();
    // Opens the group's transaction for the page about to be imported. false
    // when the page is imported on its own (a transaction of someone else's is
    // open, or the run has ended or failed).
    bool JoinGroup();
    // A page whose rows were released into the group's transaction: its files
    // are renamed at the group's end.
    void AddPage(qint32 itemNo, CPendingPageFiles&& files, qint64 bytes);
    // Commits the group now. false as Finish.
    bool CloseGroup();

    // The errno value of the last file that could not be kept, 0 none.
    int LastErrno() const { return m_errno; }

    // true the first time a folder is named in the run: the work files a
    // killed import left there are then looked for.
    bool FirstVisit(const QString& folder) { return m_visited.insert(folder).second; }

private:
    friend class CPendingPageFiles;
    // Ends the work the group's pages left running (see SetFinisher), but for
    // the last `leaveLast` pages'; the pages that cannot be kept go.
    void finishPages(bool write, size_t leaveLast);
    void dropPage(CPendingPageFiles& page);
    void takeBackRenamed();

    CdbDatabase& m_db;
    // What a killed import left is taken care of before the run begins; from
    // then on the sweeps of this process stand aside.
    ImportRecovery m_recovered;
    std::optional<ImportWorkScope> m_underWay;
    CImportJournal m_journal;
    std::set<QString> m_visited;
    CDeferredCommitSync m_logFlush;
    CFileFlusher m_flusher{2};
    int m_groupPages;
    bool m_groupOpen = false;
    bool m_ended = false;
    bool m_finishResult = true;
    std::vector<CPendingPageFiles> m_pages;
    qint64 m_groupBytes = 0;
    int m_errno = 0;
};
