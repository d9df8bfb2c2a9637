/*
 * Locks an optical drive's door while a CMediaLock holds it, reaching the system through one
 * replaceable set of functions that all locks share. Lock finds the device, tests its kind, opens
 * it and locks the door; Unlock undoes this, and the destructor calls it.
 */
#include "shell/medialock/medialock.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

MediaLockOps realOps()
{
    MediaLockOps ops;
    ops.deviceOf = [](const QString& path) {
        const QStorageInfo storage(path);
        return storage.isValid() ? QString::fromLocal8Bit(storage.device()) : QString();
    };
    ops.isOptical = [](const QString& device) {
        if (!device.startsWith(QLatin1String("/dev/")))
            return false;
        // SCSI peripheral type 5 is a CD/DVD drive.
        const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
        // Links are resolved first: /dev/cdrom pointing to /dev/sr0 reads
        // /sys/block/sr0/device/type. A name without such an entry, like a partition's, counts as
        // not optical.
        QFile type(QStringLiteral("/sys/block/%1/device/type").arg(name));
        if (!type.open(QIODevice::ReadOnly))
            return false;
        return type.readAll().trimmed() == "5";
    };
    ops.open = [](const QString& device) {
        // O_NONBLOCK lets the drive open even when no disc is ready.
        return ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    ops.lockDoor = [](int fd, bool lock) { return ::ioctl(fd, CDROM_LOCKDOOR, lock ? 1 : 0) == 0; };
    ops.close = [](int fd) { ::close(fd); };
    return ops;
}

MediaLockOps& ops()
{
    static MediaLockOps o = realOps();
    return o;
}

} // namespace

MediaLockOps CMediaLock::SetOps(MediaLockOps newOps)
{
    MediaLockOps old = ops();
    // A set without deviceOf brings the real operations back.
    ops() = newOps.deviceOf ? std::move(newOps) : realOps();
    return old;
}

CMediaLock::~CMediaLock()
{
    Unlock();
}

void CMediaLock::Lock(const QString& albumPath)
{
    if (m_bLocked)
        return;
    // Set before the lookup, so a failed attempt is not repeated until Unlock.
    m_bLocked = true;
    const QString device = ops().deviceOf(albumPath);
    if (device.isEmpty() || !ops().isOptical(device))
        return;
    m_hDevice = ops().open(device);
    if (m_hDevice >= 0)
        ops().lockDoor(m_hDevice, true);
}

void CMediaLock::Unlock()
{
    if (m_bLocked && m_hDevice >= 0) {
        // The door is released before the close, as lockDoor needs the open handle.
        ops().lockDoor(m_hDevice, false);
        ops().close(m_hDevice);
    }
    m_hDevice = -1;
    m_bLocked = false;
}
