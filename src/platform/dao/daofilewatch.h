#pragma once
// What may have happened to an album file and the files beside it since they
// were last found sound, told without looking at them: the kernel's notices of
// the file (its contents, times and links), of every folder on the way to it
// (another file taking its name, or a link on the way pointing elsewhere) and,
// where the kernel offers them, of writes into the file, its journal and its log
// by another process, which it tells from the connection's own writes. Reading
// notices never waits for a disk. A connection then looks at the file before a
// write only when something happened to it, and at its whole content only when
// something may have written it.
//
// A file on a network or user-space file system, whose changes made by another
// machine no notice reports, or one whose notices cannot be had, always counts
// as changed: it is looked at before every write as before.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <utility>
#include <vector>

class CDaoFileWatch
{
public:
    // path: the file as it was opened (it may be a link); target: the file it
    // resolves to, beside which the journal and the log lie.
    CDaoFileWatch(const QString& path, const QString& target);
    ~CDaoFileWatch();
    CDaoFileWatch(const CDaoFileWatch&) = delete;
    CDaoFileWatch& operator=(const CDaoFileWatch&) = delete;

    // What happened since the last Settled (before the first: everything).
    struct Changes {
        bool any = false; // anything at all; the rest says what
        bool names = false; // a name on the way to the file, or the file itself, went or came
        bool attributes = false; // times or permissions set (a touch, a backup program)
        bool fileWritten = false; // the file (or its journal) written by someone else
        bool logWritten = false; // the log written by another process
    };
    Changes Pending();
    // The caller has just looked and found all sound: only what happens from
    // the last Pending on counts again.
    void Settled();
    // The connection has just written the file itself: the notices of its own
    // writes read so far are not someone else's.
    void OwnFileWrite();

    // Whether another process's writes are told from this one's (they are
    // then counted even while the connection writes itself).
    bool TellsWriters() const { return m_dirHandle.size() > 0; }

    // Called with the notices read, by whichever thread reads them.
    enum Kind { Names, Attributes, FileModified, ForeignFile, ForeignLog, KindCount };
    void Touched(Kind kind) { m_counts[kind].now.fetch_add(1, std::memory_order_relaxed); }
    bool Watching() const { return m_fileWatch >= 0 && !m_folderWatches.empty(); }
    // Whether the watch concerns a name in the folder of that inotify watch.
    bool Concerns(int wd, const QByteArray& name) const;
    // The names of the target's folder whose writes fanotify reports.
    const QByteArray& DirHandle() const { return m_dirHandle; }
    Kind KindOfWrittenName(const QByteArray& name) const;

private:
    int m_fileWatch = -1;
    // Each folder on the way to the file, with the name looked at in it.
    std::vector<std::pair<int, QByteArray>> m_folderWatches;
    // The target's folder as fanotify names it, and the target's name in it.
    QByteArray m_dirHandle;
    QByteArray m_targetName;
    int m_dirMark = -1;
    // Notices counted so far; the count at the last Pending, and at the last
    // Settled. A notice read by another thread between the two still counts at
    // the next call.
    struct Count {
        std::atomic<quint64> now{0};
        std::atomic<quint64> checked{0};
        std::atomic<quint64> settled{0};
    };
    Count m_counts[KindCount];
    // Until the first Settled the file's name and identity are looked at once.
    std::atomic<bool> m_everSettled{false};
};
