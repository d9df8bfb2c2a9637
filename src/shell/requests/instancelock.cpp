#include "shell/requests/instancelock.h"

#include "platform/ipc/localchannel.h"

CInstanceLock::CInstanceLock(const QString& name)
{
    const QString folder = ipc::ChannelFolder();
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')))
        return;
    m_path = folder + QLatin1Char('/') + name;
    m_lock = std::make_unique<QLockFile>(m_path);
    // An instance may run for weeks: age never makes its lock stale, only the
    // death of its process does.
    m_lock->setStaleLockTime(0);
}

CInstanceLock::~CInstanceLock() = default;

bool CInstanceLock::TryLock()
{
    if (!m_lock)
        return false;
    if (m_lock->isLocked())
        return true;
    return m_lock->tryLock(0);
}

bool CInstanceLock::IsLocked() const
{
    return m_lock && m_lock->isLocked();
}
