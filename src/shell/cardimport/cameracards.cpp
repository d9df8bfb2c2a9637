/*
 * Probes the root of every mounted volume for a camera folder and hands back the roots that have
 * one.
 */
#include "shell/cardimport/cameracards.h"

#include "platform/fs/volumes.h"

#include <QDir>
#include <QFileInfo>

QStringList CameraCardRoots()
{
    QStringList roots;
    for (const VolumeInfo& v : Volumes().mountedVolumes()) {
        QString root = v.rootPath;
        if (root.isEmpty())
            continue;
        // The slash goes on before the duplicate test, so "/media/card" and "/media/card/" count
        // as one root.
        if (!root.endsWith(u'/'))
            root += u'/';
        if (!FindDcimFolder(root).isEmpty() && !roots.contains(root))
            roots.append(root);
    }
    return roots;
}

QString FindDcimFolder(const QString& root)
{
    const QString wanted = QStringLiteral("DCIM");
    QString found;
    const QFileInfoList entries = QDir(root).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink() || e.fileName().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // The exact spelling ends the search at once; otherwise the first differing spelling in
        // the listing's name order is kept.
        if (e.fileName() == wanted)
            return wanted;
        if (found.isEmpty())
            found = e.fileName();
    }
    return found;
}
