#include "shell/requests/instancelock.h"

#include "platform/fs/descriptorcloser.h"
#include "platform/ipc/localchannel.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

CInstanceLock::CInstanceLock(const QString& name)
{
    const QString folder = ipc::ChannelFolder();
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')))
        return;
    m_path = folder + QLatin1Char('/') + name;
}

CInstanceLock::~CInstanceLock()
{
    // Removed while still held (the descriptor closes after this body), so
    // that no later start finds a file whose holder has gone; a start that
    // opened it meanwhile sees it unlinked and opens the new one.
    if (IsLocked())
        (void)::unlink(QFile::encodeName(m_path).constData());
}

bool CInstanceLock::TryLock()
{
    if (m_path.isEmpty())
        return false;
    if (IsLocked())
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    // A holder that ends between our open and our lock removes the file we
    // opened: the lock then is taken again on the file now at the path.
    for (int attempt = 0; attempt < 8; ++attempt) {
        DescriptorCloser file(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        const int fd = file.get();
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return false;
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &named) != 0 || held.st_dev != named.st_dev
            || held.st_ino != named.st_ino)
            continue;
        // Who holds it, for a person looking at the folder: the process, the
        // program and the machine, one a line.
        const QByteArray who = QByteArray::number(qint64(::getpid())) + '\n'
            + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8()
            + '\n';
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, who.constData(), size_t(who.size()), 0);
        m_fd = std::move(file);
        return true;
    }
    return false;
}
