/*
 * Names a path's drive by its volume's root without trailing slashes, falling back to "/" for an
 * unknown volume.
 */
#include "correction/save/drivetext.h"

#include "platform/fs/volumes.h"

QString DriveTextOf(const QString& path)
{
    const std::optional<VolumeInfo> volume = Volumes().volumeOf(path);
    QString root = volume ? volume->rootPath : QStringLiteral("/");
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    return root.isEmpty() ? QStringLiteral("/") : root;
}
