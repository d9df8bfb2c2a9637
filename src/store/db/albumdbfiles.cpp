#include "store/db/albumdbfiles.h"

#include "platform/fs/volumes.h"
#include "platform/fs/workfilename.h"
#include "platform/ui/messagebox.h"
#include "store/db/enginelogs.h"
#include "store/files/filefunctions.h"
#include "store/sidefiles/workfiles.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMaxLocalDBNumber = 999;
constexpr qint64 kCopyChunk = 1 << 20;

// Makes the folder when nothing at all is at its path; a failure shows up at the
// first file written there.
void makeFolderWhenMissing(const QString& folder)
{
    if (CheckPathExists(folder) != 0)
        QDir().mkpath(folder);
}

bool nothingAt(const QString& path)
{
    return CheckPathExists(path) != 0;
}

// Copies a template to path where no file is yet: through a file beside it that
// is renamed into place without ever replacing what appeared there meanwhile.
bool copyTemplate(const QString& templatePath, const QString& path)
{
    const QString tmp = CopyToTempBeside(templatePath, path);
    if (tmp.isEmpty())
        return false;
    // No database is under the name yet: a log or journal beside it is what a
    // deleted database of that name left (a crash, another program's delete),
    // and the engine would play it into the new file as if the file had written
    // it.
    RemoveEngineLogs(path);
    if (RenameNoReplace(tmp, path) != 0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

} // namespace

QString AlbumTemplatePath()
{
    return g_ProgramDir + QStringLiteral("db/QF_desktop.mdb");
}

QString EarlierAlbumTemplatePath()
{
    return g_ProgramDir + QStringLiteral("db/QF_desktop_v2.mdb");
}

QString LocalTemplatePath()
{
    return g_ProgramDir + QStringLiteral("db/QF_local.mdb");
}

QString LocalDBFolder()
{
    return g_UserDataDir + QStringLiteral("LocalDB");
}

QString LocalDBPath(const QString& localDBName)
{
    return LocalDBFolder() + QLatin1Char('/') + localDBName;
}

QString RemovableDBFolder()
{
    return g_UserDataDir + QStringLiteral("RemovableDB");
}

QString BackupDBPath(const QString& dbPath)
{
    return dbPath + QStringLiteral(".bk");
}

QString DamagedDBPath(const QString& dbPath)
{
    return dbPath + QStringLiteral(".bkbk");
}

QString FolderCheckMarkPath(const QString& dbPath)
{
    return dbPath + QStringLiteral(".foldercheck");
}

void MarkForFolderCheck(const QString& dbPath)
{
    QFile mark(FolderCheckMarkPath(dbPath));
    if (mark.open(QIODevice::WriteOnly))
        mark.write("restored from the backup\n");
}

bool NeedsFolderCheck(const QString& dbPath)
{
    return !dbPath.isEmpty() && QFileInfo::exists(FolderCheckMarkPath(dbPath));
}

void ClearFolderCheckMark(const QString& dbPath)
{
    QFile::remove(FolderCheckMarkPath(dbPath));
}

QString MakeLocalDBName()
{
    const QString folder = LocalDBFolder();
    makeFolderWhenMissing(folder);
    for (int n = 1; n <= kMaxLocalDBNumber; ++n) {
        const QString name = QStringLiteral("Local%1.mdb").arg(n, 3, 10, QLatin1Char('0'));
        if (nothingAt(folder + QLatin1Char('/') + name))
            return name;
    }
    return QString();
}

QString MakeRemovableDBName(quint32 serial)
{
    makeFolderWhenMissing(RemovableDBFolder());
    return FormatVolumeSerial(serial) + QStringLiteral(".mdb");
}

bool CreateDesktopDB(const QString& path, const QString& localDBName)
{
    // What an earlier try that was killed on the way left, before this one
    // leaves a copy of its own.
    (void)RemoveAbandonedCopiesBeside(path);
    (void)RemoveAbandonedCopiesBeside(LocalDBPath(localDBName));
    if (!QFileInfo(path).isFile() && !copyTemplate(AlbumTemplatePath(), path)) {
        AfxMessageBox(QStringLiteral("データベースの作成に失敗しました。(1)"), MB_OK);
        return true;
    }
    makeFolderWhenMissing(LocalDBFolder());
    const QString local = LocalDBPath(localDBName);
    if (!QFileInfo(local).isFile() && !copyTemplate(LocalTemplatePath(), local)) {
        AfxMessageBox(QStringLiteral("データベースの作成に失敗しました。(3)"), MB_OK);
        return true;
    }
    return false;
}

namespace {

// Copies the open file `in` into the open file `fd` and puts it on the disk.
bool copyInto(QFile& in, int fd)
{
    bool ok = true;
    {
        QFile out;
        ok = out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        while (ok && !in.atEnd()) {
            const QByteArray chunk = in.read(kCopyChunk);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                ok = false;
            else if (out.write(chunk) != chunk.size())
                ok = false;
        }
        ok = ok && out.flush();
    }
    return ok && ::fsync(fd) == 0;
}

// The start of the names of the copies beside target: "." + its name + ".".
QByteArray besidePrefix(const QString& target)
{
    const QFileInfo t(target);
    return QFile::encodeName(t.absolutePath() + QStringLiteral("/.") + t.fileName()) + '.';
}

} // namespace

QString CopyToTempBeside(const QString& source, const QString& target)
{
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return QString();
    // 0666 under the user's umask: the copy gets the permissions any new file
    // of the user gets, not the template's (which may be read-only).
    QByteArray tmp;
    const int fd = CreateMarkedWorkFile(besidePrefix(target), QByteArray(), 0666, &tmp);
    if (fd < 0)
        return QString();
    HoldWorkFile(fd);
    bool ok = copyInto(in, fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.constData());
        return QString();
    }
    return QFile::decodeName(tmp);
}

UnnamedCopy::~UnnamedCopy()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_named.isEmpty())
        ::unlink(QFile::encodeName(m_named).constData());
}

bool UnnamedCopy::Make(const QString& source, const QString& target)
{
    QFile in(source);
    if (m_fd >= 0 || !m_named.isEmpty() || !QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    m_target = target;
    m_fd = OpenUnnamedFile(QFile::encodeName(QFileInfo(target).absolutePath()), 0666);
    if (m_fd < 0) {
        // A file system without unnamed files: a marked name the next open's
        // sweep takes should a kill come.
        m_named = CopyToTempBeside(source, target);
        return !m_named.isEmpty();
    }
    if (!copyInto(in, m_fd)) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

bool UnnamedCopy::PutInPlace()
{
    const QByteArray target = QFile::encodeName(m_target);
    bool ok = false;
    if (m_fd >= 0) {
        ok = LinkUnnamedFileOver(m_fd, target) == 0;
        ::close(m_fd);
        m_fd = -1;
    } else if (!m_named.isEmpty()) {
        ok = ::rename(QFile::encodeName(m_named).constData(), target.constData()) == 0;
        if (ok)
            m_named.clear();
    }
    return ok;
}

int RemoveAbandonedCopiesBeside(const QString& target)
{
    const QFileInfo t(target);
    const QByteArray stem = "." + QFile::encodeName(t.fileName()) + ".";
    const QByteArray folder = QFile::encodeName(t.absolutePath());
    if (t.fileName().isEmpty())
        return 0;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    // Only names with this program's mark, made for this file (a copy of it,
    // its backup's copy, its repair's, and the engine's companions of these);
    // anything else that starts alike is a user's.
    QStringList copies;
    QStringList companions;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(stem))
            continue;
        const QByteArray prefix = MarkedWorkPrefix(name);
        if (prefix.isEmpty() || !prefix.startsWith(stem))
            continue;
        const QString path = QFile::decodeName(folder + '/' + name);
        if (name.size() == prefix.size() + kMarkedWorkNameDigits)
            copies << path;
        else if (name.endsWith("-journal") || name.endsWith("-wal") || name.endsWith("-shm"))
            companions << path;
    }
    ::closedir(dir);
    int removed = 0;
    for (const QString& copy : std::as_const(copies))
        removed += RemoveAbandonedWorkFile(copy) ? 1 : 0;
    // The engine's files beside a copy go once the copy itself has gone.
    for (const QString& companion : std::as_const(companions)) {
        const QString main = companion.left(companion.lastIndexOf(u'-'));
        if (!QFileInfo::exists(main))
            removed += RemoveAbandonedWorkFile(companion) ? 1 : 0;
    }
    return removed;
}
