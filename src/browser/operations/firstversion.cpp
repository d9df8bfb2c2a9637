#include "browser/operations/firstversion.h"

#include "platform/datetime/oledatetime.h"
#include "store/files/filefunctions.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool WantsFirstVersion(qint32 itemNo)
{
    if (!MainFrame().Settings().KankyoEditOriginal)
        return false;
    QString kept;
    return !FindOriginalFile(itemNo, &kept);
}

bool StoreFirstVersion(qint32 itemNo, const QString& file, const QString& extension, bool move)
{
    const QString dbPath = CurrentAlbumDbPath();
    const QString folder = OriginalFolderOf(dbPath);
    const QString target = OriginalFilePath(dbPath, itemNo, QLatin1Char('.') + extension);
    if (folder.isEmpty() || target.isEmpty() || extension.contains(QLatin1Char('/')))
        return false;
    if (!QDir().mkpath(folder) || QFileInfo::exists(target))
        return false;
    if (move)
        return MoveFileForce(file, target) == 0;
    // QFile::copy writes into a temporary file beside the target and renames it.
    return QFile::copy(file, target);
}

bool FileTimeToSeconds(const QString& path, COleDateTime* time)
{
    COleDateTime t;
    if (!GetFileWriteTime(path, &t))
        return false;
    QDateTime dt = t.ToQDateTime();
    dt.setMSecsSinceEpoch(dt.toMSecsSinceEpoch() / 1000 * 1000);
    *time = COleDateTime(dt);
    return true;
}
