// The per-user work folders: scratch space that belongs to the user and that the
// program may wipe at will (spool expansion, decrypted copies, CD/DVD staging,
// the similar-image query picture, wallpapers).
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Joins the per-user data folder and the name; a missing folder is created. The
// result tells whether the folder is there afterwards.
bool workDir(const QString& name, QString* path)
{
    *path = g_UserDataDir + name;
    if (QFileInfo::exists(*path))
        return true;
    return QDir().mkdir(*path);
}

void emptyDir(const QString& path)
{
    if (!path.isEmpty())
        DeleteFolderContents(path);
}

} // namespace

QString CDesktopManager::GetTmpDir() const
{
    QString p;
    workDir(QStringLiteral("tmp"), &p);
    return p;
}

QString CDesktopManager::GetLongTmpDir() const
{
    QString p;
    return workDir(QStringLiteral("LongTmpDir"), &p) ? p : QString();
}

QString CDesktopManager::GetCdBurnDir() const
{
    QString p;
    workDir(QStringLiteral("cdburn"), &p);
    return p;
}

QString CDesktopManager::GetSimrelDir() const
{
    QString p;
    workDir(QStringLiteral("simrel"), &p);
    return p;
}

QString CDesktopManager::GetWallpaperDir() const
{
    QString p;
    workDir(QStringLiteral("wallpaper"), &p);
    return p;
}

QString CDesktopManager::GetSimrelQueryPath() const
{
    return GetSimrelDir() + QStringLiteral("/SIMRELQuery.jpg");
}

void CDesktopManager::ClearWorkDirs() const
{
    emptyDir(GetTmpDir());
    emptyDir(GetLongTmpDir());
}

void CDesktopManager::ClearCdBurnDir() const
{
    emptyDir(GetCdBurnDir());
}

void CDesktopManager::ClearSimrelDir() const
{
    emptyDir(GetSimrelDir());
}
