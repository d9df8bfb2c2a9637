#pragma once
// Volumes as the program sees them: a mount point stands for a drive root, the
// file system's identity for the volume serial, and the device's kind for the
// drive type. Tests install a fake provider so that no real medium is needed.
#include "platform/seams/seams.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Drive types keep their Windows values, since callers store and compare them.
enum DriveType : int {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

struct VolumeInfo {
    QString rootPath; // mount point, with a trailing "/"
    QString device; // block device or remote source
    QString label; // volume label, empty when the file system has none
    QString fsType; // "vfat", "ext4", "nfs" ...
    quint32 serial = 0; // from the file-system UUID: a FAT "XXXX-XXXX" is the serial itself
    bool hasSerial = false;
    DriveType type = DRIVE_UNKNOWN;
    // The mount point's own bytes, with a trailing "/": the root path above is
    // their text, which stands in for bytes that are not UTF-8.
    QByteArray rootBytes = QByteArray();
};

// A seam with a working default: this class itself reads the system, and is
// also the substitute.
class VolumeProvider
{
public:
    static constexpr const char* kSeamName = "VolumeProvider";
    static VolumeProvider& Substitute();
    virtual ~VolumeProvider() = default;
    // The volume that holds the path (the path need not exist yet: its nearest
    // existing ancestor decides). Nothing when no mounted volume holds it.
    virtual std::optional<VolumeInfo> volumeOf(const QString& path) const;
    // Every mounted volume that is ready.
    virtual QList<VolumeInfo> mountedVolumes() const;
    // Free bytes available to the calling user on the volume of the path: an
    // existing file or folder, or a name about to be made in an existing
    // folder. None when the folder is missing (a removed medium's files): the
    // volume a missing folder would be on is unknown, and the nearest existing
    // one above it is some other volume.
    virtual std::optional<quint64> freeBytes(const QString& path) const;
};

// The provider in use; the substitute reads the system.
const VolumeProvider& Volumes();

// The drive type of a mounted file system: remote file systems (NFS, SMB/CIFS,
// SSHFS and the other network and user-space ones mounted from "host:path" or
// "//host/share") are remote, ISO 9660, UDF and optical drives are CD-ROMs,
// tmpfs and ramfs RAM disks, a device that says it is removable removable, and
// anything else fixed. The device's answers are asked only when needed.
DriveType ClassifyDriveType(const QString& fsType, const QString& device,
    const std::function<bool()>& removable, const std::function<bool()>& optical);
// Whether a file system, by the kernel's magic number of it (statfs), keeps its
// files on another machine or behind a user-space server: NFS, SMB/CIFS, AFS,
// Coda, 9P, Ceph, Lustre, cluster file systems and every FUSE one. The mount
// table's name of a file system is what its mount said; this number is the
// kernel's own.
bool IsNetworkOrUserSpaceFileSystem(quint64 magic);
// The same asked of the file system that holds the path (its nearest existing
// ancestor); true when it cannot be asked.
bool OnNetworkOrUserSpaceFileSystem(const QString& path);
// The serial number that a file-system UUID stands for: a FAT "XXXX-XXXX" read as
// hexadecimal, otherwise the first eight hexadecimal digits. Nothing for an empty
// or non-hexadecimal identity.
std::optional<quint32> SerialFromFsUuid(const QString& uuid);
// The serial as the program shows it: "XXXX-XXXX", upper case.
QString FormatVolumeSerial(quint32 serial);
// The nearest ancestor of the path (or the path itself) that exists.
QString NearestExistingPath(const QString& path);
