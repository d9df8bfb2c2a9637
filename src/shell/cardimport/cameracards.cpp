#include "shell/cardimport/cameracards.h"

#include "platform/fs/volumes.h"

#include <QFileInfo>

QStringList CameraCardRoots()
{
    QStringList roots;
    for (const VolumeInfo& v : Volumes().mountedVolumes()) {
        QString root = v.rootPath;
        if (root.isEmpty())
            continue;
        if (!root.endsWith(u'/'))
            root += u'/';
        const QFileInfo dcim(root + QStringLiteral("DCIM"));
        if (dcim.isDir() && !dcim.isSymLink() && !roots.contains(root))
            roots.append(root);
    }
    return roots;
}
