#include "store/db/albumdbfiles.h"

#include "platform/fs/volumes.h"
#include "platform/ui/messagebox.h"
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

QString CopyToTempBeside(const QString& source, const QString& target)
{
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return QString();

    const QFileInfo t(target);
    const QString stem = t.absolutePath() + QStringLiteral("/.") + t.fileName() + QLatin1Char('.');
    QString tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = stem + QString::number(QRandomGenerator::global()->generate(), 16);
        // 0666 under the user's umask: the copy gets the permissions any new file
        // of the user gets, not the template's (which may be read-only).
        fd = ::open(QFile::encodeName(tmp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return QString();
    }
    if (fd < 0)
        return QString();
    HoldWorkFile(fd);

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
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(QFile::encodeName(tmp).constData());
        return QString();
    }
    return tmp;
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
    QStringList copies;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(stem))
            continue;
        // The random part is one to eight hexadecimal digits: the backup's own
        // work copy (".<name>.bk.<digits>") and anything else stays.
        const QByteArray tail = name.mid(stem.size());
        bool hex = !tail.isEmpty() && tail.size() <= 8;
        for (const char c : tail)
            hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (hex)
            copies << QFile::decodeName(folder + '/' + name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const QString& copy : std::as_const(copies))
        removed += RemoveAbandonedWorkFile(copy) ? 1 : 0;
    return removed;
}
