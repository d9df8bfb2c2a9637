/*
 * Filters the mounted volumes down to those that can be camera cards. RemovableCardDrives keeps
 * the volumes that pass IsRemovableCardDrive, and FindCardDrives keeps those of them with a DCIM
 * folder. Paths get a trailing slash before they are compared or returned.
 */
#include "output/navigators/carddrives.h"

#include "shell/cardimport/cameracards.h"

namespace {

// The slash makes prefixes match whole folder names: "/boot" becomes "/boot/" and matches, while
// "/bootcard/" does not.
QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// The system's own mounts: kernel and device file systems, the boot and
// program trees, and the run-time folder except where the desktop mounts media.
bool IsSystemMount(const QString& root)
{
    if (root == QLatin1String("/"))
        return true;
    // This has to come before the prefix list, whose "/run/" would otherwise reject every card
    // under "/run/media/".
    if (root.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const char* prefix :
        {"/proc/", "/sys/", "/dev/", "/run/", "/boot/", "/efi/", "/usr/", "/var/", "/etc/", "/snap/"})
        if (root.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

} // namespace

bool IsRemovableCardDrive(const VolumeInfo& volume)
{
    if (volume.type != DRIVE_REMOVABLE || volume.rootPath.isEmpty())
        return false;
    return !IsSystemMount(WithSlash(volume.rootPath));
}

QStringList RemovableCardDrives()
{
    QStringList drives;
    for (const VolumeInfo& v : Volumes().mountedVolumes()) {
        const QString root = WithSlash(v.rootPath);
        // The slash is already added, so a mount point listed twice is kept once.
        if (IsRemovableCardDrive(v) && !drives.contains(root))
            drives.append(root);
    }
    return drives;
}

QStringList FindCardDrives()
{
    QStringList cards;
    for (const QString& root : RemovableCardDrives())
        if (!FindDcimFolder(root).isEmpty())
            cards.append(root);
    return cards;
}
