#include "store/files/folderfilemover.h"

#include "store/files/filefunctions.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString joined(const QString& dir, const QString& name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

int openFolder(const QString& dir)
{
    return ::open(QFile::encodeName(dir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A name the folder's descriptor resolves as the joined path would.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".")
        && name != QLatin1String("..");
}

} // namespace

CFolderFileMover::CFolderFileMover(const QString& sourceDir)
    : m_sourceDir(sourceDir)
    , m_sourceFd(openFolder(sourceDir))
{
}

CFolderFileMover::~CFolderFileMover()
{
    for (const int fd : std::as_const(m_targets))
        if (fd >= 0)
            ::close(fd);
    if (m_sourceFd >= 0)
        ::close(m_sourceFd);
}

int CFolderFileMover::targetDescriptor(const QString& dir)
{
    auto it = m_targets.constFind(dir);
    if (it == m_targets.cend())
        it = m_targets.insert(dir, openFolder(dir));
    return it.value();
}

int CFolderFileMover::Move(const QString& name, const QString& targetDir, const QString& targetName)
{
    const int to = targetDescriptor(targetDir);
    const QByteArray from = QFile::encodeName(name);
    const QByteArray as = QFile::encodeName(targetName);
    struct stat st {
    };
    // Only a plain file moves by name; anything else takes the general way,
    // which refuses folders and moves links as links.
    if (m_sourceFd < 0 || to < 0 || !isPlainName(name) || !isPlainName(targetName)
        || ::fstatat(m_sourceFd, from.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return MoveFileNoReplace(joined(m_sourceDir, name), joined(targetDir, targetName));
    if (::renameat2(m_sourceFd, from.constData(), to, as.constData(), RENAME_NOREPLACE) != 0) {
        const int err = errno;
        if (err == EEXIST)
            return EEXIST;
        if (err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EXDEV)
            return MoveFileNoReplace(joined(m_sourceDir, name), joined(targetDir, targetName));
        return -1;
    }
    // As MoveFileNoReplace: the read-only state is cleared where the file now is.
    if (!(st.st_mode & S_IWUSR))
        (void)::fchmodat(to, as.constData(), (st.st_mode & 07777) | S_IWUSR, 0); // moved either way
    return 0;
}
