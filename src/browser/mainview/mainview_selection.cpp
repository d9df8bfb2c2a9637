// What the main view does when the album tree's selection changes: it closes or
// opens the node's album, brings a folder in step with the disk when asked to,
// and shows the folder's items.
#include "browser/context/browsercontext.h"
#include "browser/context/showchanges.h"
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "browser/sourceimage/sourceimagepane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "pipeline/import/importjournal.h"
#include "pipeline/sync/folderkinds.h"
#include "pipeline/sync/foldersync.h"
#include "platform/imaging/exifmodule.h"
#include "platform/thread/handover.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "store/db/albumdbfiles.h"
#include "store/db/batchtransaction.h"
#include "store/db/deferredcommitsync.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/records/itemptrarray.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefiles.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <optional>
#include <span>
#include <sqlite3.h>
#include <utility>

namespace {

bool IsGroupRootKind(int kind)
{
    return kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT;
}

bool IsAlbumNodeKind(int kind)
{
    switch (kind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
    case NK_NETWORK_ALBUM:
    case NK_NETWORK_FOLDER:
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER:
        return true;
    default:
        return false;
    }
}

} // namespace

FolderData CMainView::FolderRecordOf(const ResolvedNode& resolved)
{
    FolderData record;
    record.Kind = resolved.Kind;
    record.DesktopNo = resolved.DesktopNo;
    record.Path = resolved.SubPath;
    record.Desktop = resolved.SubPath.isEmpty();
    if (resolved.Entry) {
        record.MediaID = resolved.Entry->MediaID;
        record.Label = resolved.Entry->Volume;
        record.ReadOnly = resolved.Entry->ReadOnly != 0;
    }
    return record;
}

// The data pane shows the folder, laid out anew.
void CMainView::ShowFolder(const FolderData& record)
{
    m_dataPane->RedisplayItems(record, 1, 0, false, -1, nullptr);
}

namespace {

// A folder check that leaves the window free: the album is read and changed on
// the window's thread, a little at a time, while the disk is read on a worker.
// Its findings reach the views as item changes.
// Where the album stood at a moment: the rows its statements changed and the
// transactions begun on it. Any other mark later means someone wrote to it
// meanwhile, or began to, even when all of it went back.
struct AlbumMark {
    int changes = -1;
    quint64 transactions = 0;
    bool operator==(const AlbumMark&) const = default;
};

struct FolderCheckJob {
    QPointer<CMainView> view;
    // The view's selection the job was made for: a later one leaves it behind.
    quint64 selection = 0;
    CBrowserContext* context = nullptr;
    FolderData record; // the folder as shown
    FolderData node; // the folder's row, once resolved
    FolderCheckPlan plan;
    FolderCheckScan scan;
    size_t nextSideFile = 0;
    size_t nextRemoval = 0;
    bool removalsDone = false;
    qsizetype nextAdded = 0;
    int count = 0;
    int restarts = 0;
    // The album's mark after the job's own last step: any other mark means
    // someone else changed the album meanwhile (or moved files under a
    // transaction of theirs), and what the job read of it and of the disk is
    // stale.
    AlbumMark changesSeen;
    // The box for a folder found at its limit: shown once the check has ended,
    // never from inside one of its slices.
    QString limitMessage;
    // The check went through to its end (not stopped, dropped or started over).
    bool completed = false;
    // The flush of the last slice's commit, made by a worker: the next slice,
    // and the end, wait for it between the window's events.
    std::unique_ptr<CDeferredCommitSync> flush;
    // Side files being written or deleted on a worker: the end waits for them.
    std::atomic<int> fileWork{0};
    // Registered items not shown yet: the views take new items a batch at a
    // time, each batch ordering the whole folder again.
    std::vector<ItemData> unshown;
    QElapsedTimer sinceShown;
    // The last slice's removals, shown in a turn of their own; and whether a
    // slice follows.
    QList<qint32> unshownRemoved;
    bool moreSlices = false;
    // The new files, looked at on a worker in the order they were listed and
    // registered here from what it found: the window only writes their rows.
    std::deque<ExaminedFile> examined;
    bool examinerDone = false;
    // A slice waits for the next file the worker looks at.
    bool waitingForExam = false;
    // A step waits for another writer of the album.
    bool waitingForWriter = false;
    // Set when the check ends or starts over: the worker stops, and what it
    // still hands back is dropped.
    std::shared_ptr<std::atomic<bool>> stopExam;
    // Set by a later selection: the scan on its worker stops, and the job ends
    // with its memory given back.
    std::shared_ptr<std::atomic<bool>> superseded = std::make_shared<std::atomic<bool>>(false);
};

// The pause between two slices: a thread that works without one is taken
// for a busy one by the system's scheduler, which on a loaded machine then
// makes the window wait longest for its turn.
constexpr int kSlicePauseMs = 2;

// How long registered items wait at most before the views show them.
constexpr qint64 kShowEveryMs = 250;

// Longest run of the check's work on the window's thread between two turns of
// the event loop: on a busy machine, where the window's thread waits for a core
// before and after it, the window still answers within a twentieth of a
// second. A single registration (a thumbnail made from the file) may take
// longer.
constexpr qint64 kCheckSliceMs = 8;
// Rows read, and removals applied, at a time within a slice, and the most rows
// one slice reads, whatever the machine's speed.
constexpr int kRowsPerRead = 128;
constexpr int kRowsPerSlice = 1024;
constexpr size_t kRemovalsPerStep = 8;
// How often a check whose album changed under it starts over.
constexpr int kCheckRestarts = 3;

void StartFolderCheck(const std::shared_ptr<FolderCheckJob>& job);

// Runs the job's next part once the window has done what waits. A call posted
// from inside a part runs ahead of the timers and input that fell due during
// that part, so that the user waited for two parts in a row; a zero timer takes
// its turn after them.
void ContinueLater(const std::shared_ptr<FolderCheckJob>& job,
    void (*next)(const std::shared_ptr<FolderCheckJob>&), int delayMs = 0)
{
    if (!job->view)
        return;
    auto* timer = new QTimer(job->view);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, job, next] {
        timer->deleteLater();
        next(job);
    });
    timer->start(delayMs);
}

// How often a step waiting for the last slice's flush looks again.
constexpr int kFlushPollMs = 5;

// false while the flush of the last slice's commit is still under way: the
// step is asked again a moment later. A slow disk never holds the window.
bool LastFlushDone(
    const std::shared_ptr<FolderCheckJob>& job, void (*step)(const std::shared_ptr<FolderCheckJob>&))
{
    if (job->flush && !job->flush->Flushed()) {
        ContinueLater(job, step, kFlushPollMs);
        return false;
    }
    job->flush.reset(); // nothing left to wait for
    return true;
}

AlbumMark AlbumChanges()
{
    CdbDatabase& db = g_DesktopManager.m_db;
    sqlite3* engine = db.EngineHandle();
    if (!engine)
        return AlbumMark();
    return AlbumMark{sqlite3_total_changes(engine), db.m_pWorkspace->TransactionsBegun()};
}

// How often a step waiting for another writer of the album looks again.
constexpr int kOtherWriterPollMs = 10;

// Another writer holds the album in a transaction of its own: a command that
// moves files and writes their rows together (a distribution by date, an
// import) and lets the window's events run meanwhile. The check would read
// its rows and files half done, and its own rows would go into that writer's
// transaction; the step is asked again once the writer is through, and the
// album's new mark then starts the check over.
bool WaitForOtherWriter(
    const std::shared_ptr<FolderCheckJob>& job, void (*step)(const std::shared_ptr<FolderCheckJob>&))
{
    CdbDatabase& db = g_DesktopManager.m_db;
    if (!db.IsOpen()
        || (db.m_pWorkspace->GetTransactionDepth() == 0 && sqlite3_get_autocommit(db.EngineHandle()) != 0)) {
        job->waitingForWriter = false;
        return false;
    }
    if (!std::exchange(job->waitingForWriter, true) && job->view)
        emit job->view->folderCheckWaitsForWriter();
    ContinueLater(job, step, kOtherWriterPollMs);
    return true;
}

// The view and the folder the job was made for are still there and shown, and
// no later selection has left the job behind: one check at a time acts on
// the folder shown.
bool StillCurrent(const FolderCheckJob& job)
{
    if (!job.view || job.view->TreeSelections() != job.selection || !g_DesktopManager.m_db.IsOpen())
        return false;
    FolderData current;
    g_DesktopManager.GetSelection(&current, nullptr);
    // Another folder or album since: its own selection checked that one.
    FolderData known = job.record;
    return !g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, known, true)
        && current.FolderNo == known.FolderNo && current.DesktopNo == known.DesktopNo;
}

void EndFolderCheck(const std::shared_ptr<FolderCheckJob>& job);
void ApplyFolderCheckSlice(const std::shared_ptr<FolderCheckJob>& job);
void ShowUnshown(FolderCheckJob& job);
void ShowSliceChanges(const std::shared_ptr<FolderCheckJob>& job);

// Still current and the album as the job last left it; otherwise the job ends
// or, when someone else changed the album, starts over (a few times at most).
bool StillValid(const std::shared_ptr<FolderCheckJob>& job)
{
    if (!StillCurrent(*job)) {
        ContinueLater(job, EndFolderCheck);
        return false;
    }
    if (AlbumChanges() == job->changesSeen)
        return true;
    ShowUnshown(*job);
    if (++job->restarts <= kCheckRestarts)
        ContinueLater(job, StartFolderCheck);
    else
        ContinueLater(job, EndFolderCheck);
    return false;
}

// Side-file work of the check, on a worker: the window never waits for the
// disk, and the check's end waits for it.
void OnWorker(const std::shared_ptr<FolderCheckJob>& job, std::function<void()> work)
{
    ++job->fileWork;
    handover::StartOnPool([job, work = std::move(work)] {
        work();
        --job->fileWork;
    });
}

// The missing side files of registered pictures, written again beside the
// album from what the scan read of each picture.
void WriteSideFilesOnWorker(const std::shared_ptr<FolderCheckJob>& job)
{
    if (job->scan.sideFiles.empty())
        return;
    // The side file's parser is made ready here: its first use is not safe
    // against another thread's.
    if (orrinda::imaging::IExifModule* exif = orrinda::imaging::LoadExifModule())
        exif->PrepareForThreads();
    OnWorker(job, [sideFiles = job->scan.sideFiles, dbPath = job->plan.sideFolder, folder = job->plan.path] {
        for (const FolderCheckScan::SideFile& side : sideFiles) {
            const QString name = side.item.Title + u'.' + side.item.Ext;
            if (IsPlainFileName(name))
                (void)WriteItemExifXmlAt(dbPath, side.item, folder + u'/' + name, true, side.info);
        }
    });
}

void StopExaminer(FolderCheckJob& job)
{
    if (job.stopExam)
        job.stopExam->store(true);
    job.stopExam.reset();
    job.examined.clear();
    job.examinerDone = false;
    job.waitingForExam = false;
}

// The new files of the scan from where the registration stands, looked at on a
// worker one after another: their kinds, dates, thumbnails and side files are
// made there and handed back in order. The worker stops after the file that
// finds the folder full: what follows would not be registered.
void ExamineOnWorker(const std::shared_ptr<FolderCheckJob>& job)
{
    StopExaminer(*job);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    job->stopExam = stop;
    // The side file's parser is made ready here: its first use is not safe
    // against another thread's.
    if (orrinda::imaging::IExifModule* exif = orrinda::imaging::LoadExifModule())
        exif->PrepareForThreads();
    const bool quickTime = MainFrame().IsQuickTimeReady();
    auto handBack = [job, stop](std::function<void(FolderCheckJob&)> take) {
        handover::PostToWindowThread([job, stop, take = std::move(take)] {
            if (stop->load() || job->stopExam != stop)
                return;
            take(*job);
            if (std::exchange(job->waitingForExam, false))
                ContinueLater(job, ApplyFolderCheckSlice, kSlicePauseMs);
        });
    };
    OnWorker(job,
        [stop, handBack, names = job->scan.added.mid(job->nextAdded), path = job->plan.path,
            room = job->plan.limit - job->count, quickTime] {
            int left = room;
            for (const QString& name : names) {
                if (stop->load())
                    return;
                ExaminedFile file = ExamineNewFolderFile(path, name, 1, quickTime, left <= 0);
                const bool counted = file.outcome == ExaminedFile::Outcome::Register
                    || file.outcome == ExaminedFile::Outcome::NoThumbnail;
                handBack([file = std::move(file)](FolderCheckJob& j) { j.examined.push_back(file); });
                if (counted && --left < 0)
                    break;
            }
            handBack([](FolderCheckJob& j) { j.examinerDone = true; });
        });
}

void ShowChanges(FolderCheckJob& job, const ItemChanges& changes)
{
    if (changes.IsEmpty())
        return;
    job.sinceShown.restart();
    const bool wasEmpty = job.context->Items().GetSize() == 0;
    ShowItemChanges(*job.context, changes);
    if (wasEmpty && job.context->Items().GetSize() > 0)
        job.context->SetCurrentItem(0);
}

// The registered items that wait, shown now.
void ShowUnshown(FolderCheckJob& job)
{
    if (job.unshown.empty() || !StillCurrent(job))
        return;
    ItemChanges changes;
    changes.inserted = std::exchange(job.unshown, {});
    ShowChanges(job, changes);
}

// The removals of the scan from where the last slice left off, a few at a
// time until the slice's time is up; true once all are done. Only rows are
// changed here: the scan looked at the files on its worker a moment ago, and
// the side files of the removed items are deleted on a worker once the
// removal is committed.
bool ApplyRemovalsSlice(FolderCheckJob& job, const QElapsedTimer& slice, QList<qint32>* removed)
{
    const std::span<const FolderCheckScan::Removal> removals = job.scan.removed;
    while (job.nextRemoval < removals.size()) {
        if (slice.elapsed() >= kCheckSliceMs)
            return false;
        const size_t count = std::min(kRemovalsPerStep, removals.size() - job.nextRemoval);
        RemoveFolderCheckRows(removals.subspan(job.nextRemoval, count), removed);
        job.nextRemoval += count;
    }
    return true;
}

// How often the end looks again for side-file work still under way.
constexpr int kFileWorkPollMs = 5;

// The folders whose limit the user was told of in this session, by album and
// folder number. A folder at its limit stays there at every look until the
// user makes room, and a box at each look would only be in the way; a check
// that finds room again lets the next one that finds the folder full tell it.
QSet<QString>& FullFoldersTold()
{
    static QSet<QString> told;
    return told;
}

QString FullFolderKey(const FolderData& folder)
{
    return g_DesktopManager.m_db.GetName() + u'\n' + QString::number(folder.FolderNo);
}

// The limit's box, once per folder and session. An empty message: the check
// found room (complete says whether it went through to its end).
void TellFolderFull(const FolderData& folder, QString message, bool complete)
{
    if (folder.FolderNo <= 0)
        return;
    const QString key = FullFolderKey(folder);
    if (message.isEmpty()) {
        if (complete)
            FullFoldersTold().remove(key);
        return;
    }
    if (FullFoldersTold().contains(key))
        return;
    FullFoldersTold().insert(key);
    BringMainWindowToFront();
    ShowMessage(message, QString(), MB_OK);
}

// The check has ended: what it has to tell the user is told now, in one box
// after the views show what it did.
void EndFolderCheck(const std::shared_ptr<FolderCheckJob>& job)
{
    if (!LastFlushDone(job, EndFolderCheck))
        return;
    StopExaminer(*job);
    if (job->fileWork.load() > 0) {
        ContinueLater(job, EndFolderCheck, kFileWorkPollMs);
        return;
    }
    ShowUnshown(*job);
    if (StillCurrent(*job))
        TellFolderFull(job->node, std::exchange(job->limitMessage, QString()), job->completed);
    if (job->view && job->view->TreeSelections() == job->selection)
        emit job->view->folderCheckEnded();
}

void ApplyFolderCheckSlice(const std::shared_ptr<FolderCheckJob>& job)
{
    if (!LastFlushDone(job, ApplyFolderCheckSlice) || WaitForOtherWriter(job, ApplyFolderCheckSlice)
        || !StillValid(job))
        return;
    ItemChanges changes;
    QElapsedTimer slice;
    slice.start();
    bool stopped = false;
    // The slice's rows are written in one transaction: a commit of their own
    // for each removal and each part of a registration flushed the disk a few
    // times per file on the window's thread. The transaction ends with the
    // slice, so nothing else that the window does between slices (an import
    // the user starts) ever runs inside it, and no box is shown inside it.
    // Its commit returns before the disk has it: a worker flushes the log
    // while the window goes on, and the next slice waits for that flush.
    if (job->nextSideFile == 0) {
        WriteSideFilesOnWorker(job);
        job->nextSideFile = job->scan.sideFiles.size();
    }
    job->flush = std::make_unique<CDeferredCommitSync>(g_DesktopManager.m_db);
    std::optional<CBatchTransaction> batch(std::in_place, g_DesktopManager.m_db);
    if (!job->removalsDone && ApplyRemovalsSlice(*job, slice, &changes.removed)) {
        job->removalsDone = true;
        job->count = FolderCheckItemCount(job->plan);
        if (job->nextAdded < job->scan.added.size())
            ExamineOnWorker(job);
    }
    // Side files of the items registered here, written once their rows are
    // committed.
    std::vector<std::pair<qint32, ExifXmlDocument>> sideFiles;
    std::vector<qint32> registered;
    while (job->removalsDone && !job->examined.empty() && slice.elapsed() < kCheckSliceMs) {
        const ExaminedFile file = std::move(job->examined.front());
        job->examined.pop_front();
        ++job->nextAdded;
        ItemData item;
        item.ItemNo = 0;
        if (file.outcome == ExaminedFile::Outcome::Direct) {
            // A spool file is imported as found, here.
            stopped = AddNewFolderFiles(nullptr, job->plan.prefix, job->node, job->plan.path, file.name,
                file.name.toUpper(), job->count, job->plan.limit, 1, &item, nullptr, &job->limitMessage);
        } else {
            qint32 sideItemNo = 0;
            ExifXmlDocument sideFile;
            stopped = RegisterExaminedFile(file, job->node, job->plan.path, job->count, job->plan.limit,
                &item, &job->limitMessage, &sideItemNo, &sideFile);
            if (item.ItemNo > 0)
                registered.push_back(item.ItemNo);
            if (sideItemNo > 0)
                sideFiles.emplace_back(sideItemNo, std::move(sideFile));
        }
        if (item.ItemNo > 0)
            changes.inserted.push_back(item);
        if (stopped)
            break;
    }
    // A log whose last flush failed takes no more commits.
    if (batch->open() && (!job->flush->Healthy() || !batch->commit())) {
        // The slice's rows are gone: the views keep showing what the album
        // holds, and the next check of the folder finds the files again.
        job->changesSeen = AlbumChanges();
        ContinueLater(job, EndFolderCheck);
        return;
    }
    batch.reset();
    job->flush->Committed();
    job->changesSeen = AlbumChanges();
    // The removed items' side files go once their rows are gone for good, and
    // the new items' come once their rows are there for good.
    if (!changes.removed.isEmpty())
        OnWorker(job, [removed = changes.removed, dbPath = job->plan.sideFolder] {
            for (const qint32 itemNo : removed)
                DeleteItemSideFilesIn(dbPath, itemNo);
        });
    if (!sideFiles.empty() || !registered.empty())
        OnWorker(job,
            [registered = std::move(registered), sideFiles = std::move(sideFiles),
                dbPath = job->plan.sideFolder] {
                // A number whose rows a killed import never committed may have
                // left side files: they go before the new item's own are written.
                for (const qint32 itemNo : registered)
                    DeleteItemSideFilesIn(dbPath, itemNo);
                for (const auto& [itemNo, doc] : sideFiles)
                    (void)WriteExaminedSideFile(dbPath, itemNo, doc);
            });
    std::move(changes.inserted.begin(), changes.inserted.end(), std::back_inserter(job->unshown));
    job->unshownRemoved += changes.removed;
    if (stopped)
        StopExaminer(*job);
    job->moreSlices = !stopped
        && (!job->removalsDone
            || (job->nextAdded < job->scan.added.size() && (!job->examined.empty() || !job->examinerDone)));
    job->completed = !job->moreSlices && !stopped;
    // The views follow in a turn of their own: laying a big folder out again
    // after the slice's work would hold the window for both.
    ContinueLater(job, ShowSliceChanges);
}

void ShowSliceChanges(const std::shared_ptr<FolderCheckJob>& job)
{
    if (StillCurrent(*job)) {
        ItemChanges changes;
        changes.removed = std::exchange(job->unshownRemoved, {});
        ShowChanges(*job, changes);
        if (!job->sinceShown.isValid() || job->sinceShown.elapsed() >= kShowEveryMs)
            ShowUnshown(*job);
    }
    if (!job->moreSlices)
        ContinueLater(job, EndFolderCheck);
    else if (job->removalsDone && job->examined.empty() && !job->examinerDone)
        job->waitingForExam = true; // the worker's next file goes on
    else
        ContinueLater(job, ApplyFolderCheckSlice, kSlicePauseMs);
}

void ScanOnWorker(const std::shared_ptr<FolderCheckJob>& job)
{
    handover::StartOnPool([job] {
        const FolderCheckStep step = ScanFolderCheck(nullptr, job->plan, &job->scan, job->superseded.get());
        const bool scanned = step == FolderCheckStep::Next;
        const bool changed = scanned && !job->scan.IsEmpty();
        // A folder the scan found as the album holds it has room for its files.
        job->completed = scanned && !changed;
        // The folder's rows have served: a big folder's go here rather than on
        // the window's thread with the job.
        std::deque<ItemData>().swap(job->plan.items);
        // A scan left behind by a later selection gives back what a big
        // folder's listing took at once: the allocator keeps the freed pages
        // of each worker's arena otherwise, and a user who clicks through
        // folders would see the program grow with each click.
        if (step == FolderCheckStep::Stop && job->superseded->load())
            (void)::malloc_trim(0);
        // Back on the window's thread either way: the end is told there.
        handover::PostToWindowThread(
            [job, changed] { ContinueLater(job, changed ? ApplyFolderCheckSlice : EndFolderCheck); });
    });
}

// The folder's rows, read a part at a time so that a big folder does not hold
// the window; the disk is read once they are all in.
void ReadFolderCheckSlice(const std::shared_ptr<FolderCheckJob>& job)
{
    if (WaitForOtherWriter(job, ReadFolderCheckSlice) || !StillValid(job))
        return;
    QElapsedTimer slice;
    slice.start();
    FolderCheckStep step = FolderCheckStep::Next;
    for (int rows = 0;
         step == FolderCheckStep::Next && rows < kRowsPerSlice && slice.elapsed() < kCheckSliceMs;
         rows += kRowsPerRead)
        step = ReadFolderCheckItems(&job->plan, kRowsPerRead);
    if (step == FolderCheckStep::Stop)
        ContinueLater(job, EndFolderCheck);
    else if (step == FolderCheckStep::Next)
        ContinueLater(job, ReadFolderCheckSlice, kSlicePauseMs);
    else
        ScanOnWorker(job);
}

void StartFolderCheck(const std::shared_ptr<FolderCheckJob>& job)
{
    if (!StillCurrent(*job)) {
        ContinueLater(job, EndFolderCheck);
        return;
    }
    if (WaitForOtherWriter(job, StartFolderCheck))
        return;
    job->node = job->record;
    StopExaminer(*job);
    job->completed = false;
    job->scan = FolderCheckScan();
    job->nextSideFile = 0;
    job->nextRemoval = 0;
    job->removalsDone = false;
    job->nextAdded = 0;
    // The scan on its worker looks at whether the folder is there.
    if (PrepareFolderCheckFolder(nullptr, job->node, &job->plan, false) != FolderCheckStep::Next) {
        ContinueLater(job, EndFolderCheck);
        return;
    }
    job->changesSeen = AlbumChanges();
    ContinueLater(job, ReadFolderCheckSlice);
}

} // namespace

void CMainView::CallAfterPictures(std::function<void()> done)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(done));
    auto run = [pending] {
        if (const std::function<void()> call = std::exchange(*pending, {}))
            call();
    };
    if (m_dataPane->IsThumbnailViewActive())
        m_dataPane->ThumbWnd()->CallAfterPictures(run);
    // Without a paint (the list, a window that is never painted) it still
    // comes soon.
    QTimer::singleShot(m_dataPane->IsThumbnailViewActive() ? kFolderCheckLatestMs : 0, this, run);
}

void CMainView::CheckFolderAfterPaint(const FolderData& record, bool checkFolder)
{
    auto job = std::make_shared<FolderCheckJob>();
    job->view = this;
    job->selection = m_treeSelections;
    if (m_folderCheckSuperseded)
        m_folderCheckSuperseded->store(true);
    m_folderCheckSuperseded = job->superseded;
    job->context = m_context.get();
    job->record = record;
    CallAfterPictures([this, job, checkFolder] {
        // After what else waited for the paint (the user sees that first) and
        // once the folder is listed whole: the check changes the list.
        m_dataPane->CallWhenListed([job, checkFolder] {
            // What the open left to write, before the check's own writes.
            g_DesktopManager.CompleteOpenWrites();
            if (checkFolder)
                StartFolderCheck(job);
        });
    });
}

void CMainView::ShowReopenedAlbum(bool opened)
{
    // The selection is shown again as a click on it would, with the folder
    // check a backup put in place asks for.
    if (opened) {
        OnTreeSelChanged(m_hSelectedNode);
        return;
    }
    ShowFolder(FolderData());
}

void CMainView::OnTreeSelChanged(TreeNode node)
{
    m_hSelectedNode = node;
    ++m_treeSelections;
    if (m_folderCheckSuperseded)
        m_folderCheckSuperseded->store(true);
    // Another album or folder: the commands follow.
    Commands().RequestRefresh();
    m_previewPane->KillRenderTimers();
    m_frame.ForgetStatusItem();
    if (!node) {
        g_DesktopManager.CloseDesktop(NK_NONE);
        ShowFolder(FolderData());
        if (g_ItemArray.GetSize() > 0) {
            m_context->SetCurrentItem(FirstSelectedIndex());
            DataPane()->setFocus();
        }
        return;
    }
    int kind = 0, number = 0;
    Tree()->GetNodeData(node, &kind, &number);
    if (!m_frame.IsFullScreen()) {
        // The favourites need an album.
        const QList<QAction*> menus = m_frame.MenuBarActions();
        if (menus.size() > 4)
            menus[4]->setEnabled(!(kind == NK_NONE || IsGroupRootKind(kind)));
        DataPane()->hide();
        DataPane()->show();
    }

    if (IsGroupRootKind(kind)) {
        g_DesktopManager.CloseDesktop(kind);
        FolderData record;
        record.Kind = kind;
        ShowFolder(record);
        m_bAlbumSelected = 0;
    } else if (IsAlbumNodeKind(kind)) {
        bool checkAfterPaint = false;
        bool checkedBefore = false;
        ResolvedNode resolved;
        const int albumKind = NormalizeFolderKind(kind);
        if (Tree()->ResolveNode(node, &resolved) != 0 || !resolved.Entry
            || !g_DesktopManager.GetDesktopEntry(albumKind, resolved.DesktopNo)) {
            g_DesktopManager.CloseDesktop(NK_NONE);
            ShowFolder(FolderData());
            return;
        }
        FolderData record = FolderRecordOf(resolved);
        // The start-up shows the album before it writes anything to it: a
        // flush of the disk there would come before the first paint.
        const bool startup = m_frame.IsStartupSelection();
        g_DesktopManager.DeferOpenWrites(startup);
        const bool opened = g_DesktopManager.OpenDesktop(albumKind, resolved.DesktopNo, false);
        g_DesktopManager.DeferOpenWrites(false);
        if (!opened) {
            g_DesktopManager.CloseDesktop(NK_NONE);
            ShowFolder(FolderData());
            return;
        }
        // What an import killed on the way left goes before the folder is
        // listed (the listing would take its files for the user's), here on
        // the open rather than in the check after the paint, which leaves the
        // album's files to its scan.
        (void)RecoverInterruptedImports(&g_DesktopManager.m_db, WorkFileSweep::Behind);
        // After the album's database was replaced by its backup, every folder
        // is checked once, whatever the preference says: the files added since
        // the backup have no rows and would otherwise stay out of the album.
        const QString dbPath = g_DesktopManager.m_db.GetName();
        if (NeedsFolderCheck(dbPath)) {
            m_dataPane->RemoveAllItemViews();
            WaitCursor wait;
            FolderData root = record;
            if (!RefreshFolderTree(nullptr, root))
                ClearFolderCheckMark(dbPath);
        } else if (m_frame.Settings().KankyoShowAutoReg != 0 && m_bFolderCheck) {
            // A registered folder is shown as the album holds it and checked
            // after its paint: the check reads every file of the folder, which
            // for a big folder would hold the window at every look. The disk is
            // read on a worker and what it finds reaches the views as item
            // changes. A folder without its row yet, seen for the first time,
            // is registered by the check first and shown with its files.
            FolderData known = record;
            if (g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, known, true) == 0) {
                checkAfterPaint = true;
            } else {
                m_dataPane->RemoveAllItemViews();
                WaitCursor wait;
                QString limitMessage;
                FolderData node = record;
                // The folder is shown whatever the check found.
                (void)CheckFolderChanges(nullptr, node, &limitMessage);
                TellFolderFull(node, limitMessage, false);
                checkedBefore = true;
            }
        }
        // The preview reads its picture once the thumbnails are painted, and a
        // big folder lists the rest of its entries after that paint too.
        if (startup) {
            m_previewPane->HoldPictures();
            m_dataPane->ListFirstScreenNext();
        }
        ShowFolder(record);
        if (startup)
            CallAfterPictures([this] { m_previewPane->ReleasePictures(); });
        if (startup || checkAfterPaint)
            CheckFolderAfterPaint(record, checkAfterPaint);
        m_bAlbumSelected = 1;
        if (checkedBefore)
            emit folderCheckEnded();
    } else if (kind == NK_SEARCH_RESULT) {
        FolderData current;
        g_DesktopManager.GetSelection(&current, nullptr);
        if (current.Kind != NK_SEARCH_RESULT) {
            int searchKind = 0, searchNo = 0;
            g_DesktopManager.GetSearchDesktop(&searchKind, &searchNo);
            if ((searchKind == NK_LOCAL_ALBUM || searchKind == NK_NETWORK_ALBUM
                    || searchKind == NK_REMOVABLE_ALBUM)
                && g_DesktopManager.OpenDesktop(searchKind, searchNo, true)) {
                FolderData record;
                record.Kind = NK_SEARCH_RESULT;
                ShowFolder(record);
            } else {
                g_DesktopManager.CloseDesktop(NK_NONE);
                ShowFolder(FolderData());
            }
        }
        if (m_frame.Settings().SearchProcType == 2) {
            ShowSourceImage(g_DesktopManager.GetSimrelQueryPath());
        } else {
            m_sourceImagePane->SetImage(QString(), false);
            g_DesktopManager.ClearSimrelDir();
        }
        m_bAlbumSelected = 0;
    } else {
        m_bAlbumSelected = 0;
    }

    if (g_ItemArray.GetSize() > 0) {
        m_context->SetCurrentItem(0);
        DataPane()->setFocus();
    }
    LayoutPanes(width(), height(), true);
}
