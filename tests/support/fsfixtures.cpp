/*
 * Implements the fixtures with direct Linux calls on encoded path bytes. Undeletable picks its
 * method by effective user when built, and its destructor undoes whichever one was applied.
 */
#include "support/fsfixtures.h"

#include <QFileInfo>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

bool exists(const QString& p)
{
    struct stat st {
    };
    return ::lstat(enc(p).constData(), &st) == 0;
}

Undeletable::Undeletable(const QString& file)
    : m_file(file)
{
    if (::geteuid() == 0) {
        // If the flag cannot be set, both members stay false and m_folder stays empty, so the
        // destructor changes nothing.
        m_ok = m_immutable = setImmutable(true);
    } else {
        m_folder = QFileInfo(file).path();
        m_ok = ::chmod(enc(m_folder).constData(), 0555) == 0;
    }
}

Undeletable::~Undeletable()
{
    if (m_immutable)
        setImmutable(false);
    else if (!m_folder.isEmpty())
        ::chmod(enc(m_folder).constData(), 0755);
}

bool Undeletable::setImmutable(bool on)
{
    // Read-only is enough for the ioctls, and an immutable file could not be opened for writing to
    // clear the flag.
    const int fd = ::open(enc(m_file).constData(), O_RDONLY);
    int flags = 0;
    bool done = false;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    return done;
}

QString otherFileSystemDir(const QString& near)
{
    struct stat a {
    };
    struct stat b {
    };
    if (::stat("/dev/shm", &b) != 0 || ::stat(enc(near).constData(), &a) != 0 || a.st_dev == b.st_dev
        || ::access("/dev/shm", W_OK) != 0)
        return QString();
    // A writable array, since mkdtemp replaces the X characters in place.
    char tmpl[] = "/dev/shm/orrinda-test-XXXXXX";
    return ::mkdtemp(tmpl) ? QString::fromLocal8Bit(tmpl) : QString();
}

RemoveLater::~RemoveLater()
{
    // With an error code remove_all reports failures there instead of throwing a filesystem error
    // out of the destructor.
    std::error_code ignored;
    if (!dir.isEmpty())
        std::filesystem::remove_all(enc(dir).toStdString(), ignored);
}

} // namespace testsupport
