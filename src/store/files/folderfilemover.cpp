#include "store/files/folderfilemover.h"

#include "store/files/filefunctions.h"

#include <QFile>
#include <fcntl.h>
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

// A name the folder's descriptor resolves as the joined path would; the move
// itself refuses a name holding a NUL.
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
    // A name that is no plain name of the folder, or a folder that could not
    // be opened, goes by whole paths; the rules are the same either way.
    if (m_sourceFd < 0 || to < 0 || !isPlainName(name) || !isPlainName(targetName))
        return MoveFileNoReplace(joined(m_sourceDir, name), joined(targetDir, targetName));
    return MoveFileNoReplaceAt({m_sourceFd, m_sourceDir, name}, {to, targetDir, targetName});
}
