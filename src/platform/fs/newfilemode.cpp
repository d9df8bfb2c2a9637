#include "platform/fs/newfilemode.h"

#include <QFile>
#include <mutex>
#include <sys/stat.h>

mode_t CurrentUmask()
{
    // The kernel shows it (Linux 4.7 and later); setting it to learn it would
    // change it for a moment for every thread.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    static std::mutex lock;
    const std::lock_guard held(lock);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask & 0777;
}

mode_t NewFileMode()
{
    return 0666 & ~CurrentUmask();
}

bool GiveNewFileMode(const QString& path)
{
    return ::chmod(QFile::encodeName(path).constData(), NewFileMode()) == 0;
}
