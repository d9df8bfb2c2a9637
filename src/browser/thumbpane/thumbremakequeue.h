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
    // Where the queue learns, each time it picks the next item, which items the
    // visible cells show (in the order they are drawn): those go first.
    void SetVisibleItems(std::function<QList<qint32>()> visible);
    // Forgets the items not started yet (the folder is being read again, and the
    // reading adds what is still stale); a picture being made is still stored.
    void Clear();

    // Nothing waits, nothing is being made and every row made is stored.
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

    void StartNext();
    bool TakeNext(Waiting* next);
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
};

// The queue of the thumbnail view, made at its first use and going with the view:
// it takes the view's visible cells first.
CThumbRemakeQueue& ThumbRemakeQueue(CDataThumbWnd& view);
