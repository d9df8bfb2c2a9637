#pragma once
// Thumbnails found older than their files (or missing) while a folder is shown
// are made again after the paint instead of inside it: the items wait here, and
// one worker thread makes their thumbnails one after another with the import's
// own maker, the items of the visible cells first. What the maker needs from the
// album is read here on the user-interface thread before each picture goes to the
// worker; the rows made are written back here too, a few at a time in one
// transaction, and the shown list is told that the items' pictures changed so
// that every view draws the new ones. Scrolling and painting never wait for a
// picture being made.
#include "store/records/records.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

class CDataThumbWnd;

class CThumbRemakeQueue : public QObject
{
    Q_OBJECT
public:
    explicit CThumbRemakeQueue(QObject* parent = nullptr);
    // Waits for the picture being made; what is left is forgotten.
    ~CThumbRemakeQueue() override;
    CThumbRemakeQueue(const CThumbRemakeQueue&) = delete;
    CThumbRemakeQueue& operator=(const CThumbRemakeQueue&) = delete;

    // The current album's item is to get a new thumbnail from its file `path`.
    // An item already waiting keeps its place.
    void Add(const ItemData& item, const QString& path);
    // The same when the item's file, looked at after the folder is read and
    // painted, is there and newer than `thumbTime` (at whole seconds). The
    // files are looked at on a thread of their own, a part at a time, instead
    // of inside the reading or on the window's thread, where a busy disk would
    // hold the window; the item and its file are found by the reading's FileOf
    // as each part is handed over.
    void AddIfStale(qint32 itemNo, const COleDateTime& thumbTime);
    // How AddIfStale finds an item and the path of its file: false when it has
    // none to look at.
    using FileOf = std::function<bool(qint32 itemNo, ItemData* item, QString* path)>;
    void SetFileOf(FileOf fileOf) { m_fileOf = std::move(fileOf); }
    // For a cell at its first paint, which looks at its item's file itself:
    // false when the file was looked at for AddIfStale already, else true, and
    // AddIfStale then leaves it to the cell. No file is looked at twice.
    bool TakeUnchecked(qint32 itemNo);
    // The file of a cell that TakeUnchecked left to it: looked at on the
    // checking thread ahead of the pass, and the item added when the file is
    // there and newer than `thumbTime`. The paint never waits for the disk.
    void LookAt(const ItemData& item, const QString& path, const COleDateTime& thumbTime);
    // Where the queue learns, each time it picks the next item, which items the
    // visible cells show (in the order they are drawn): those go first.
    void SetVisibleItems(std::function<QList<qint32>()> visible);
    // Forgets the items not started yet (the folder is being read again, and the
    // reading adds what is still stale); a picture being made is still stored.
    void Clear();

    // No file waits to be looked at, nothing waits to be made, nothing is being
    // made and every row made is stored.
    bool IsIdle() const;
    int WaitingCount() const { return int(m_waiting.size()); }

signals:
    // The item's new thumbnail row is stored.
    void remade(qint32 itemNo);
    // The last waiting item is done.
    void idle();

private:
    struct Waiting {
        ItemData item;
        QString path;
    };
    struct Made {
        QString album; // the album the row belongs to
        ThumbData thumb;
    };

    struct Unchecked {
        qint32 itemNo = 0;
        COleDateTime thumbTime;
    };
    // A file handed to the checking thread, with what its item needs if stale.
    struct FileLook {
        ItemData item;
        QString path;
        COleDateTime thumbTime;
    };

    void StartNext();
    bool TakeNext(Waiting* next);
    // Hands the next files of m_unchecked to the checking thread.
    void CheckSome();
    // The checking thread's answer for the files of round `round`: those newer
    // than their thumbnails.
    void Checked(quint64 round, const std::vector<FileLook>& stale);
    // The next part of m_unchecked, or the end of the pass.
    void ContinueChecks();
    void Finished(qint32 itemNo, const QString& album, bool made, const ThumbData& thumb);
    void Store();

    QThreadPool m_pool;
    QTimer m_storeTimer;
    std::function<QList<qint32>()> m_visible;
    QHash<qint32, Waiting> m_waiting;
    // Items being made or made and not stored yet: a paint that finds them still
    // stale meanwhile does not queue them again.
    QSet<qint32> m_busy;
    std::deque<qint32> m_order; // arrival order; numbers taken out of turn are skipped
    std::vector<Made> m_made;
    int m_running = 0;
    bool m_startQueued = false;
    // Files still to be looked at, in the order read, from m_nextUnchecked on;
    // the items whose files were looked at so, and those left to their cells.
    std::vector<Unchecked> m_unchecked;
    FileOf m_fileOf;
    size_t m_nextUnchecked = 0;
    QSet<qint32> m_checked;
    QSet<qint32> m_leftToCells;
    QTimer m_checkTimer;
    // The files are looked at on a thread of their own: a stat may wait for a
    // busy disk, and the window never waits for one. One part at a time.
    QThreadPool m_checkPool;
    bool m_bChecking = false;
    // The cells' files, looked at before the pass's next part.
    std::vector<FileLook> m_cellLooks;
    // Waiting for the view's paint with its pictures before the first files
    // are looked at; the round ends with each Clear, and a wait of an earlier
    // round finds nothing of its own left when it ends.
    bool m_bWaitingForPictures = false;
    // That paint came in this round: later parts are looked at without a wait.
    bool m_bPicturesShown = false;
    quint64 m_nRound = 0;
};

// The queue of the thumbnail view, made at its first use and going with the view:
// it takes the view's visible cells first.
CThumbRemakeQueue& ThumbRemakeQueue(CDataThumbWnd& view);
