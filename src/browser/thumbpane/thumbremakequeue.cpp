#include "browser/thumbpane/thumbremakequeue.h"

#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/imaging/leadex.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <sys/stat.h>
#include <utility>

namespace {

// Rows made while the worker goes on are written together: one transaction (and
// one flush of the album file) for the pictures made within a tenth of a second
// rather than one for each; small pictures are made many to the flush.
constexpr int kStoreBatch = 64;
constexpr int kStoreDelayMs = 100;

// Pictures handed to the worker at once: the next one is ready when it finishes
// the last, so that it never waits for this thread.
constexpr int kInFlight = 2;

// Files handed to the checking thread at once: finding their items and paths
// takes this thread a fraction of a millisecond.
constexpr size_t kChecksPerTurn = 512;

} // namespace

CThumbRemakeQueue::CThumbRemakeQueue(QObject* parent)
    : QObject(parent)
{
    // One worker: the remakes go on beside the user's own work and take one core
    // at most.
    m_pool.setMaxThreadCount(1);
    m_checkPool.setMaxThreadCount(1);
    m_storeTimer.setSingleShot(true);
    m_storeTimer.setInterval(kStoreDelayMs);
    connect(&m_storeTimer, &QTimer::timeout, this, [this] {
        Store();
        if (IsIdle())
            emit idle();
    });
    m_checkTimer.setSingleShot(false);
    m_checkTimer.setInterval(0);
    connect(&m_checkTimer, &QTimer::timeout, this, &CThumbRemakeQueue::CheckSome);
    // A folder read anew starts with an empty list: its stale items are added
    // again as they are read.
    connect(&g_ItemArray, &QAbstractItemModel::modelAboutToBeReset, this, [this] { Clear(); });
}

CThumbRemakeQueue::~CThumbRemakeQueue()
{
    m_waiting.clear();
    m_order.clear();
    m_pool.clear();
    m_pool.waitForDone();
    // Its answer, posted to this object, goes with it.
    m_checkPool.waitForDone();
}

void CThumbRemakeQueue::Add(const ItemData& item, const QString& path)
{
    if (path.isEmpty() || m_busy.contains(item.ItemNo))
        return;
    const auto found = m_waiting.find(item.ItemNo);
    if (found != m_waiting.end()) {
        found->item = item;
        found->path = path;
        return;
    }
    m_waiting.insert(item.ItemNo, Waiting{item, path});
    m_order.push_back(item.ItemNo);
    // Started from the event loop, after the reading and the paint that found it.
    if (!m_startQueued) {
        m_startQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_startQueued = false;
                StartNext();
                if (IsIdle())
                    emit idle();
            },
            Qt::QueuedConnection);
    }
}

void CThumbRemakeQueue::AddIfStale(qint32 itemNo, const COleDateTime& thumbTime)
{
    m_unchecked.push_back(Unchecked{itemNo, thumbTime});
    if (m_checkTimer.isActive() || m_bWaitingForPictures)
        return;
    // The folder's pictures were painted already (the rest of a big folder
    // comes a part at a time after that paint): its files are looked at from
    // the event loop. Asking for another paint of the whole view for each
    // part would draw it again and again for nothing.
    if (m_bPicturesShown) {
        m_checkTimer.start();
        return;
    }
    // A zero timer would run before the paint the reading asked for: the
    // files are looked at once the shown view has painted its pictures, so a
    // folder's first paint waits for none of them (a view not shown has no
    // paint to wait for: they are looked at from the event loop at once).
    auto* view = qobject_cast<CDataThumbWnd*>(parent());
    if (!view) {
        m_checkTimer.start();
        return;
    }
    m_bWaitingForPictures = true;
    view->CallAfterPictures([self = QPointer<CThumbRemakeQueue>(this), round = m_nRound] {
        // A queue cleared meanwhile waits for the paint of what it was given since.
        if (!self || self->m_nRound != round)
            return;
        self->m_bWaitingForPictures = false;
        self->m_bPicturesShown = true;
        if (self->m_nextUnchecked < self->m_unchecked.size() && !self->m_checkTimer.isActive())
            self->m_checkTimer.start();
    });
}

bool CThumbRemakeQueue::TakeUnchecked(qint32 itemNo)
{
    if (m_checked.remove(itemNo))
        return false;
    if (m_nextUnchecked < m_unchecked.size())
        m_leftToCells.insert(itemNo);
    return true;
}

void CThumbRemakeQueue::LookAt(const ItemData& item, const QString& path, const COleDateTime& thumbTime)
{
    if (path.isEmpty())
        return;
    m_cellLooks.push_back(FileLook{item, path, thumbTime});
    if (!m_bChecking && !m_checkTimer.isActive())
        m_checkTimer.start();
}

void CThumbRemakeQueue::CheckSome()
{
    // One part at a time: its answer goes on with the next.
    m_checkTimer.stop();
    if (m_bChecking)
        return;
    std::vector<FileLook> part = std::exchange(m_cellLooks, {});
    // The pass waits for the paint of the view's pictures.
    const size_t end = m_bWaitingForPictures ? m_nextUnchecked
                                             : std::min(m_unchecked.size(), m_nextUnchecked + kChecksPerTurn);
    for (; m_nextUnchecked < end; ++m_nextUnchecked) {
        const Unchecked& u = m_unchecked[m_nextUnchecked];
        if (m_leftToCells.remove(u.itemNo))
            continue;
        // Looked at from now on: a cell painted meanwhile leaves it to the answer.
        m_checked.insert(u.itemNo);
        FileLook look;
        if (!m_fileOf || !m_fileOf(u.itemNo, &look.item, &look.path))
            continue;
        look.thumbTime = u.thumbTime;
        part.push_back(std::move(look));
    }
    if (part.empty()) {
        ContinueChecks();
        return;
    }
    m_bChecking = true;
    m_checkPool.start([this, part = std::move(part), round = m_nRound]() mutable {
        std::vector<FileLook> stale;
        for (FileLook& look : part) {
            // One stat answers whether the file is there and its time.
            struct stat st;
            if (::stat(QFile::encodeName(look.path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            // The file's time at whole seconds, as thumbnails are dated.
            const QDateTime modified = QDateTime::fromSecsSinceEpoch(st.st_mtime);
            if (modified.isValid() && COleDateTime(modified) > look.thumbTime)
                stale.push_back(std::move(look));
        }
        QMetaObject::invokeMethod(
            this, [this, round, stale = std::move(stale)] { Checked(round, stale); }, Qt::QueuedConnection);
    });
}

void CThumbRemakeQueue::Checked(quint64 round, const std::vector<FileLook>& stale)
{
    m_bChecking = false;
    // A part of a round cleared meanwhile: the files are read again, and the
    // new round's own parts say which are stale.
    if (round == m_nRound)
        for (const FileLook& look : stale)
            Add(look.item, look.path);
    ContinueChecks();
}

void CThumbRemakeQueue::ContinueChecks()
{
    if (!m_cellLooks.empty() || (!m_bWaitingForPictures && m_nextUnchecked < m_unchecked.size())) {
        if (!m_checkTimer.isActive())
            m_checkTimer.start();
        return;
    }
    m_checkTimer.stop();
    if (!m_bWaitingForPictures) {
        // The pass has ended.
        m_unchecked.clear();
        m_nextUnchecked = 0;
        m_leftToCells.clear();
    }
    if (IsIdle())
        emit idle();
}

void CThumbRemakeQueue::SetVisibleItems(std::function<QList<qint32>()> visible)
{
    m_visible = std::move(visible);
}

void CThumbRemakeQueue::Clear()
{
    m_waiting.clear();
    m_order.clear();
    m_checkTimer.stop();
    ++m_nRound;
    m_bWaitingForPictures = false;
    m_bPicturesShown = false;
    m_unchecked.clear();
    m_nextUnchecked = 0;
    m_checked.clear();
    m_leftToCells.clear();
    m_cellLooks.clear();
}

bool CThumbRemakeQueue::IsIdle() const
{
    return m_unchecked.empty() && !m_bChecking && m_cellLooks.empty() && m_waiting.isEmpty() && m_running == 0
        && m_made.empty();
}

bool CThumbRemakeQueue::TakeNext(Waiting* next)
{
    if (m_waiting.isEmpty())
        return false;
    if (m_visible) {
        for (const qint32 no : m_visible()) {
            const auto found = m_waiting.find(no);
            if (found != m_waiting.end()) {
                *next = *found;
                m_waiting.erase(found);
                return true;
            }
        }
    }
    while (!m_order.empty()) {
        const qint32 no = m_order.front();
        m_order.pop_front();
        const auto found = m_waiting.find(no);
        if (found != m_waiting.end()) {
            *next = *found;
            m_waiting.erase(found);
            return true;
        }
    }
    return false;
}

void CThumbRemakeQueue::StartNext()
{
    while (m_running < kInFlight) {
        Waiting next;
        if (!TakeNext(&next))
            break;
        CdbDatabase& db = g_DesktopManager.m_db;
        if (!db.IsOpen())
            break;
        ItemThumbnailJob job;
        if (!PrepareItemThumbnail(2, next.item, next.path, 0.0, false, &db, &job))
            continue;
        ++m_running;
        m_busy.insert(job.item.ItemNo);
        const QString album = db.GetName();
        m_pool.start([this, job, album] {
            // A control of the worker's own: g_WorkImage belongs to the
            // user-interface thread.
            CLeadEx work;
            ThumbData thumb;
            thumb.ItemNo = job.item.ItemNo;
            const bool made = RenderItemThumbnail(job, work, &thumb);
            QMetaObject::invokeMethod(
                this, [this, album, made, thumb, no = job.item.ItemNo] { Finished(no, album, made, thumb); },
                Qt::QueuedConnection);
        });
    }
}

void CThumbRemakeQueue::Finished(qint32 itemNo, const QString& album, bool made, const ThumbData& thumb)
{
    --m_running;
    if (made)
        m_made.push_back(Made{album, thumb});
    else
        m_busy.remove(itemNo);
    if (m_made.size() >= size_t(kStoreBatch) || (m_running == 0 && m_waiting.isEmpty()))
        Store();
    else if (!m_made.empty() && !m_storeTimer.isActive())
        m_storeTimer.start();
    StartNext();
    if (IsIdle())
        emit idle();
}

void CThumbRemakeQueue::Store()
{
    m_storeTimer.stop();
    if (m_made.empty())
        return;
    std::vector<Made> made;
    made.swap(m_made);
    for (const Made& m : made)
        m_busy.remove(m.thumb.ItemNo);
    CdbDatabase& db = g_DesktopManager.m_db;
    // Only rows of the album still open, for items it still has: another album
    // may have been opened, or the item deleted, while its picture was made.
    std::vector<ThumbData> rows;
    if (db.IsOpen() && db.CanUpdate()) {
        for (const Made& m : made) {
            ItemData item;
            item.ItemNo = m.thumb.ItemNo;
            if (m.album == db.GetName() && db.GetItem(item))
                rows.push_back(m.thumb);
        }
    }
    if (rows.empty())
        return;
    const bool stored = db.GuardedTrans([&] {
        for (const ThumbData& row : rows)
            if (!db.DeleteThumbnail(row.ItemNo) || !db.AddThumbnail(row))
                return false;
        return true;
    });
    if (!stored) {
        // One row that cannot be written keeps the others out of the batch: each
        // is tried on its own.
        for (const ThumbData& row : rows)
            g_DesktopManager.StoreThumbnail(&db, row);
    }
    for (const ThumbData& row : rows) {
        // A list being read will read the new row itself.
        if (!g_ItemArray.IsLoading())
            g_ItemArray.ItemChanged(row.ItemNo, {CItemPtrArray::ThumbnailRole});
        emit remade(row.ItemNo);
    }
}

CThumbRemakeQueue& ThumbRemakeQueue(CDataThumbWnd& view)
{
    if (auto* queue = view.findChild<CThumbRemakeQueue*>(QString(), Qt::FindDirectChildrenOnly))
        return *queue;
    auto* queue = new CThumbRemakeQueue(&view);
    queue->SetVisibleItems([&view] {
        QList<qint32> shown;
        const QRect visible = view.viewport()->rect().translated(view.Layout().ScrollOffset());
        for (const int i : view.Layout().SpatialIndex().Query(visible))
            if (const CThumbCell* cell = view.Cell(i); cell && cell->IsShown())
                shown.push_back(cell->ItemNo());
        return shown;
    });
    return *queue;
}
