#pragma once
// The lock that makes one running instance per user: a lock file in the user's
// private runtime folder, held with a lock of the kernel on its open file. The
// kernel drops that lock when its process ends however it ends, so a file left
// by a process that is gone never stops a start; one held by a live process
// means another instance runs. Taking it writes nothing to the disk's platter:
// a start pays no flush for it.
#include "platform/fs/descriptorcloser.h"

#include <QString>

class CInstanceLock
{
public:
    // The lock file of that name in the channel folder (ipc::ChannelFolder).
    explicit CInstanceLock(const QString& name);
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // true when this process now holds the lock (it keeps it while the object
    // lives); false when a live process holds it, or the folder is not usable.
    bool TryLock();
    bool IsLocked() const { return m_fd.get() >= 0; }
    QString FilePath() const { return m_path; }

private:
    QString m_path;
    DescriptorCloser m_fd;
};
