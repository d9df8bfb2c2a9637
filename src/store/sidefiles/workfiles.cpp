#include "store/sidefiles/workfiles.h"

#include "platform/fs/workfilename.h"
#include "store/sidefiles/sidefiles.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> g_importsUnderWay{0};

bool startsWith(const char* name, const char* prefix)
{
    for (; *prefix; ++prefix, ++name)
        if (*name != *prefix)
            return false;
    return true;
}

// Only names that carry this program's mark (see workfilename.h): a user's
// file that merely starts the same way is never taken.
bool isWorkName(const char* name)
{
    const QByteArray n(name);
    return IsMarkedWorkName(n, ".orrinda-copy-") || IsMarkedWorkName(n, ".orrinda-store-")
        || IsMarkedWorkName(n, ".orrinda-save-");
}

bool isSideWorkName(const char* name)
{
    const char* p = name;
    if (*p < '0' || *p > '9')
        return false;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (!startsWith(p, ".xml."))
        return false;
    p += 5;
    return IsMarkedWorkName(QByteArray(name), QByteArray(name, p - name), nullptr);
}

// The entry `name` of the open folder `dir`, removed when no writer holds it.
bool removeIfAbandoned(int dir, const char* name)
{
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat held {
    };
    struct stat named {
    };
    // Only a plain file, and only while the lock is ours: its writer is gone,
    // and none can take it up again meanwhile.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
        && named.st_ino == held.st_ino)
        removed = ::unlinkat(dir, name, 0) == 0;
    ::close(fd);
    return removed;
}

template <typename Match> int sweep(const QString& folder, Match match)
{
    if (folder.isEmpty())
        return 0;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (match(entry->d_name) && removeIfAbandoned(::dirfd(dir), entry->d_name))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace

bool IsWorkFileName(const QString& name)
{
    return isWorkName(QFile::encodeName(name).constData());
}

bool IsSideWorkFileName(const QString& name)
{
    return isSideWorkName(QFile::encodeName(name).constData());
}

void HoldWorkFile(int fd)
{
    // A file system without locks keeps the file unheld; the sweeps then leave
    // it alone too, for they cannot take the lock either.
    if (fd >= 0)
        (void)::flock(fd, LOCK_EX | LOCK_NB);
}

bool RemoveAbandonedWorkFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool removed = removeIfAbandoned(dir, name.constData() + slash + 1);
    ::close(dir);
    return removed;
}

int RemoveAbandonedWorkFiles(const QString& folder)
{
    return sweep(folder, isWorkName);
}

int RemoveAbandonedSideWorkFiles(const QString& dbPath)
{
    return sweep(ExifFolderOf(dbPath), isSideWorkName);
}

ImportWorkScope::ImportWorkScope()
{
    g_importsUnderWay.fetch_add(1);
}

ImportWorkScope::~ImportWorkScope()
{
    g_importsUnderWay.fetch_sub(1);
}

bool ImportWorkUnderWay()
{
    return g_importsUnderWay.load() > 0;
}
