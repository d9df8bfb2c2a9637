#pragma once
// What may have happened to an album file and the files beside it since they
// were last found sound, told without looking at them: the kernel's notices of
// the file (its contents, times and links), of every folder on the way to it
// (another file taking its name, or a link on the way pointing elsewhere) and,
// where the kernel offers them, of writes into the file, its journal and its log
// by another process, which it tells from the connection's own writes. Reading
// notices never waits for a disk. They are read by the thread that keeps watch
// over the file (see daofileguard_p.h), which looks at the file only when
// something happened to it, and at its whole content only when something may
// have written it; never by the thread that writes.
//
// A file on a network or user-space file system, whose changes made by another
// machine no notice reports, or one whose notices cannot be had, is not
// watched: its name and header are looked at at every turn of that thread.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <utility>
#include <vector>

class CDaoFileWatch
{
public:
    // path: the file as it was opened (it may be a link); target: the file it
    // resolves to, beside which the journal and the log lie. wakeFd: an event
    // descriptor written to at each notice that concerns the watch, or -1.
    CDaoFileWatch(const QString& path, const QString& target, int wakeFd = -1);
    ~CDaoFileWatch();
    CDaoFileWatch(const CDaoFileWatch&) = delete;
    CDaoFileWatch& operator=(const CDaoFileWatch&) = delete;

    // What the notices say happened, each counted from the watch's start.
    enum Kind {
        Names, // a name on the way to the file, or the file itself, went or came
        Attributes, // times or permissions set (a touch, a backup program)
        FileModified, // the file written, by anyone
        FileClosedWritten, // a descriptor of the file or its journal opened for writing was
                           // closed, with no write of another process seen
        ForeignFile, // the file (or its journal) written by another process
        ForeignLog, // the log written by another process
        KindCount
    };
    [[nodiscard]] quint64 Count(Kind kind) const { return m_counts[kind].load(std::memory_order_acquire); }
    // Reads every notice that waits, without waiting, and tells the watches
    // they concern.
    static void Drain();
    // The descriptors that become readable when notices wait.
    static std::vector<int> NoticeDescriptors();

    // Whether another process's writes are told from this one's.
    bool TellsWriters() const { return m_dirHandle.size() > 0; }

    // Called with the notices read, by whichever thread reads them.
    void Touched(Kind kind);
    bool Watching() const { return m_fileWatch >= 0 && !m_folderWatches.empty(); }
    // Whether the watch concerns a name in the folder of that inotify watch.
    bool Concerns(int wd, const QByteArray& name) const;
    // The names of the target's folder whose writes fanotify reports.
    const QByteArray& DirHandle() const { return m_dirHandle; }
    Kind KindOfWrittenName(const QByteArray& name) const;

private:
    int m_fileWatch = -1;
    int m_wakeFd = -1;
    // Each folder on the way to the file, with the name looked at in it.
    std::vector<std::pair<int, QByteArray>> m_folderWatches;
    // The target's folder as fanotify names it, and the target's name in it.
    QByteArray m_dirHandle;
    QByteArray m_targetName;
    std::atomic<quint64> m_counts[KindCount] = {};
};
