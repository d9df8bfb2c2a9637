#pragma once
// What may have happened to an album file and its log since they were last
// found sound, told without looking at them: the kernel's notices of the file
// (its contents, times and the close of a descriptor that wrote it) and, where
// the kernel offers them, of writes into the file, its journal and its log by
// another process, which it tells from the connection's own writes. Reading
// notices never waits for a disk.
//
// Each watch owns its notice descriptors, and only the thread that keeps watch
// over its file (see daofileguard_p.h) reads them: two albums watched at once
// share nothing, and nothing a watch uses outlives it or dies before it.
//
// Whether the album's name still names the open file is not the watch's
// concern: the connection asks that of the file system at each write (see
// CDaoDatabase::CheckFileBeforeWrite), which covers a folder moved or
// replaced at any depth as well as a file renamed over the album.
//
// A file on a network or user-space file system, whose changes made by another
// machine no notice reports, or one whose notices cannot be had, is not
// watched: its header is looked at at every turn of the guard's thread.
#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <vector>

class CDaoFileWatch
{
public:
    // target: the file the engine writes (its links resolved), beside which
    // the journal and the log lie.
    explicit CDaoFileWatch(const QString& target);
    ~CDaoFileWatch();
    CDaoFileWatch(const CDaoFileWatch&) = delete;
    CDaoFileWatch& operator=(const CDaoFileWatch&) = delete;

    // What the notices say happened, each counted from the watch's start.
    enum Kind {
        Attributes, // times or permissions set (a touch, a backup program)
        FileModified, // the file written, by anyone
        FileClosedWritten, // a descriptor of the file, its journal or its log opened for
                           // writing was closed, with no write of another process seen
        ForeignFile, // the file (or its journal) written by another process
        ForeignLog, // the log written by another process
        KindCount
    };
    [[nodiscard]] quint64 Count(Kind kind) const { return m_counts[kind]; }
    // Reads every notice that waits, without waiting.
    void Drain();
    // The descriptors that become readable when notices wait.
    [[nodiscard]] std::vector<int> Descriptors() const;

    // Whether another process's writes are told from this one's.
    [[nodiscard]] bool TellsWriters() const { return m_fanFd >= 0; }
    [[nodiscard]] bool Watching() const { return m_fileWatch >= 0; }

private:
    void drainInotify();
    void drainFanotify();
    void noteWrite(const char* info, size_t len, bool modified);
    void everything();

    int m_inFd = -1;
    int m_fileWatch = -1;
    int m_fanFd = -1;
    pid_t m_pid = 0;
    // The target's folder as fanotify names it, and the target's name in it.
    QByteArray m_dirHandle;
    QByteArray m_targetName;
    quint64 m_counts[KindCount] = {};
};
