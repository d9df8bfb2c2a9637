/*
 * Keeps an item's file from before its first rewrite, together with a one-line text record of how
 * the present picture maps into it. Paths are worked out from the current album's database path at
 * each call, so the same album must be current when a version is stored and when its place is read
 * or written. Storing a version drops an older place record, and a new one is written separately.
 */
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
#include <QSaveFile>
#include <cmath>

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
    // A slash would turn the extension into a further path component, so it is refused before
    // anything is made on disk.
    if (folder.isEmpty() || target.isEmpty() || extension.contains(QLatin1Char('/')))
        return false;
    // An existing target is refused, never overwritten.
    if (!QDir().mkpath(folder) || QFileInfo::exists(target))
        return false;
    // A record left from an earlier first version describes another picture.
    ForgetFirstVersionPlace(itemNo);
    if (move)
        return MoveFileForce(file, target) == 0;
    // QFile::copy writes into a temporary file beside the target and renames it.
    return QFile::copy(file, target);
}

bool ReadFirstVersionPlace(qint32 itemNo, FirstVersionPlace* place)
{
    const QString path = FirstVersionPlacePath(CurrentAlbumDbPath(), itemNo);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // simplified() drops the final newline and folds runs of blanks, so a record as written gives
    // exactly six fields.
    const QStringList fields = QString::fromLatin1(file.read(1024)).simplified().split(u' ');
    if (fields.size() != 6)
        return false;
    double v[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = fields[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return false;
    }
    // The upper bound also keeps the casts to int in range. The caller's place stays untouched
    // until every field has passed.
    if (!(v[2] > 0) || !(v[3] > 0) || v[4] < 1 || v[5] < 1 || v[4] > 1e6 || v[5] > 1e6)
        return false;
    place->origin = QPointF(v[0], v[1]);
    place->scaleX = v[2];
    place->scaleY = v[3];
    place->size = QSize(int(v[4]), int(v[5]));
    return true;
}

bool WriteFirstVersionPlace(qint32 itemNo, const FirstVersionPlace& place)
{
    const QString path = FirstVersionPlacePath(CurrentAlbumDbPath(), itemNo);
    if (path.isEmpty())
        return false;
    // The old record stays until commit() renames the new one over it. commit() also fails after a
    // failed write, so write() needs no check of its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Seventeen significant digits bring a double back unchanged when read.
    const QString line = QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                             .arg(place.origin.x(), 0, 'g', 17)
                             .arg(place.origin.y(), 0, 'g', 17)
                             .arg(place.scaleX, 0, 'g', 17)
                             .arg(place.scaleY, 0, 'g', 17)
                             .arg(place.size.width())
                             .arg(place.size.height());
    file.write(line.toLatin1());
    return file.commit();
}

void ForgetFirstVersionPlace(qint32 itemNo)
{
    const QString path = FirstVersionPlacePath(CurrentAlbumDbPath(), itemNo);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        (void)DeleteFileForce(path);
}

bool FileTimeToSeconds(const QString& path, COleDateTime* time)
{
    COleDateTime t;
    if (!GetFileWriteTime(path, &t))
        return false;
    QDateTime dt = t.ToQDateTime();
    // Integer division drops the milliseconds: 1234567 becomes 1234000.
    dt.setMSecsSinceEpoch(dt.toMSecsSinceEpoch() / 1000 * 1000);
    *time = COleDateTime(dt);
    return true;
}
