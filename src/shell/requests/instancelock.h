#pragma once
// The lock that makes one running instance per user: a lock file in the user's
// private runtime folder. A lock left by a process that is gone is stale and is
// taken over; one held by a live process means another instance runs.
#include <QLockFile>
#include <QString>
#include <memory>

class CInstanceLock
{
public:
    // The lock file of that name in the channel folder (ipc::ChannelFolder).
    explicit CInstanceLock(const QString& name);
    ~CInstanceLock();

    // true when this process now holds the lock (it keeps it while the object
    // lives); false when a live process holds it, or the folder is not usable.
    bool TryLock();
    bool IsLocked() const;
    QString FilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
