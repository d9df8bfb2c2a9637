#pragma once
// Whether anything may have happened to an album file since it was last found
// sound, told without looking at the file: the kernel's notices of the file
// (its contents, times and links) and of its folder (another file taking its
// name) are read, which never waits for a disk. A connection then looks at the
// file before a write only when something happened to it.
//
// A file on a network or user-space file system, whose changes made by another
// machine no notice reports, or one whose notices cannot be had, always counts
// as changed: it is looked at before every write as before.
#include <QByteArray>
#include <QString>
#include <atomic>

class CDaoFileWatch
{
public:
    explicit CDaoFileWatch(const QString& path);
    ~CDaoFileWatch();
    CDaoFileWatch(const CDaoFileWatch&) = delete;
    CDaoFileWatch& operator=(const CDaoFileWatch&) = delete;

    // true when the file may have changed since the last Settled (and always
    // before the first).
    bool MayHaveChanged();
    // The caller has just looked at the file and found it sound: only what
    // happens from the last MayHaveChanged on counts again.
    void Settled();

    // Called with the notices read, by whichever thread reads them: the file
    // or its name was touched.
    void Touched() { m_touches.fetch_add(1, std::memory_order_relaxed); }
    bool Watching() const { return m_fileWatch >= 0 && m_folderWatch >= 0; }
    const QByteArray& Name() const { return m_name; }

private:
    int m_fileWatch = -1;
    int m_folderWatch = -1;
    QByteArray m_name; // the file's name within its folder
    // Notices counted so far; the count at the last MayHaveChanged, and at the
    // last Settled. A notice read by another thread between the two still
    // counts at the next call.
    std::atomic<quint64> m_touches{1};
    std::atomic<quint64> m_checked{0};
    std::atomic<quint64> m_settled{0};
};
