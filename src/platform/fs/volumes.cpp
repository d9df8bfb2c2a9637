#include "platform/fs/volumes.h"

#include "platform/fs/mounttable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace {

QString withSlash(QString p)
{
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

// The UUID of a block device, from the links udev keeps under /dev/disk/by-uuid.
QString uuidOfDevice(const QString& device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return {};
    QDirIterator it(QStringLiteral("/dev/disk/by-uuid"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().canonicalFilePath() == target)
            return it.fileName();
    }
    return {};
}

bool isRemovableDevice(const QString& device)
{
    // /dev/sdb1 -> /sys/class/block/sdb1/../removable or /sys/block/sdb/removable
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return false;
    QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sys.isEmpty())
        return false;
    for (int i = 0; i < 2 && !sys.isEmpty(); ++i) {
        QFile f(sys + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
        sys = QFileInfo(sys).path();
    }
    return false;
}

// Whether the block device is an optical drive: SCSI peripheral type 5.
bool isOpticalDevice(const QString& device)
{
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return false;
    QFile type(QStringLiteral("/sys/class/block/") + name + QStringLiteral("/device/type"));
    return type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "5";
}

// File systems whose files live on another machine.
bool isRemoteFileSystem(const QString& fs, const QString& device)
{
    static const char* const remote[] = {"nfs", "nfs4", "cifs", "smb", "smb2", "smb3", "smbfs", "ncpfs", "9p",
        "afs", "coda", "ceph", "glusterfs", "lustre", "davfs", "sshfs", "fuse.sshfs", "fuse.rclone",
        "fuse.s3fs", "fuse.davfs", "fuse.davfs2", "fuse.glusterfs", "fuse.gvfsd-fuse", "fuse.curlftpfs"};
    for (const char* r : remote)
        if (fs == QLatin1String(r))
            return true;
    // Other user-space file systems mounted from "host:path" or "//host/share".
    return fs.startsWith(QStringLiteral("fuse."))
        && (device.startsWith(QStringLiteral("//")) || (device.contains(u':') && !device.startsWith(u'/')));
}

DriveType driveTypeOf(const QStorageInfo& si)
{
    const QString device = QString::fromLocal8Bit(si.device());
    const QString fs = QString::fromLatin1(si.fileSystemType());
    // The device is looked at only where the file system leaves the kind open.
    return ClassifyDriveType(
        fs, device, [&] { return isRemovableDevice(device); }, [&] { return isOpticalDevice(device); });
}

VolumeInfo infoOf(const QStorageInfo& si)
{
    VolumeInfo v;
    v.rootPath = withSlash(si.rootPath());
    v.rootBytes = QFile::encodeName(v.rootPath);
    v.device = QString::fromLocal8Bit(si.device());
    v.label = si.name();
    v.fsType = QString::fromLatin1(si.fileSystemType());
    v.type = driveTypeOf(si);
    if (v.device.startsWith(u'/')) {
        if (auto serial = SerialFromFsUuid(uuidOfDevice(v.device))) {
            v.serial = *serial;
            v.hasSerial = true;
        }
    }
    return v;
}

// udev's names of devices by their file-system identity and label, read once
// for a whole listing: the real device a link leads to, to the link's name.
struct DeviceNames {
    QHash<QString, QString> uuid;
    QHash<QString, QString> label;
    bool read = false;

    static QHash<QString, QString> linksIn(const QString& folder, bool udevEscapes)
    {
        QHash<QString, QString> names;
        QDirIterator it(folder, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QString target = it.fileInfo().canonicalFilePath();
            if (target.isEmpty())
                continue;
            QString name = it.fileName();
            // udev writes a label's spaces and slashes as "\x20" and "\x2f".
            if (udevEscapes && name.contains(QStringLiteral("\\x"))) {
                QByteArray raw = QFile::encodeName(name), out;
                for (qsizetype i = 0; i < raw.size(); ++i) {
                    bool ok = false;
                    const int v = i + 3 < raw.size() && raw[i] == '\\' && raw[i + 1] == 'x'
                        ? raw.mid(i + 2, 2).toInt(&ok, 16)
                        : 0;
                    if (ok) {
                        out.append(char(v));
                        i += 3;
                    } else {
                        out.append(raw[i]);
                    }
                }
                name = QFile::decodeName(out);
            }
            names.insert(target, name);
        }
        return names;
    }
    void readIfNeeded()
    {
        if (read)
            return;
        read = true;
        uuid = linksIn(QStringLiteral("/dev/disk/by-uuid"), false);
        label = linksIn(QStringLiteral("/dev/disk/by-label"), true);
    }
};

// The kernel's own and the system's run-time mounts, which no user picks as a
// volume: what the standard listing of volumes leaves out.
bool isPseudoMount(const MountEntry& m)
{
    for (const char* const parent : {"/dev", "/proc", "/sys", "/var/run", "/var/lock"}) {
        const QByteArray p(parent);
        if (m.mountPoint == p || m.mountPoint.startsWith(p + '/'))
            return true;
    }
    if (m.fsType == "tmpfs")
        return false;
    if (m.fsType == "rootfs" || m.fsType == "rpc_pipefs")
        return true;
    return !m.source.startsWith('/');
}

VolumeInfo infoOfMount(const MountEntry& m, DeviceNames* names)
{
    VolumeInfo v;
    v.rootBytes = m.mountPoint;
    v.rootPath = withSlash(m.Path());
    if (!v.rootBytes.endsWith('/'))
        v.rootBytes += '/';
    v.device = QFile::decodeName(m.source);
    v.fsType = QString::fromLatin1(m.fsType);
    const QString device = v.device;
    v.type = ClassifyDriveType(
        v.fsType, device, [&] { return isRemovableDevice(device); }, [&] { return isOpticalDevice(device); });
    if (device.startsWith(u'/')) {
        names->readIfNeeded();
        const QString target = QFileInfo(device).canonicalFilePath();
        v.label = names->label.value(target);
        if (auto serial = SerialFromFsUuid(names->uuid.value(target))) {
            v.serial = *serial;
            v.hasSerial = true;
        }
    }
    return v;
}

} // namespace

std::optional<VolumeInfo> VolumeProvider::volumeOf(const QString& path) const
{
    const QString existing = NearestExistingPath(path);
    if (existing.isEmpty())
        return std::nullopt;
    QStorageInfo si(existing);
    if (!si.isValid() || !si.isReady())
        return std::nullopt;
    return infoOf(si);
}

QList<VolumeInfo> VolumeProvider::mountedVolumes() const
{
    // The kernel's table, each mount point by its own bytes: a name with a
    // space, a newline or bytes that are not UTF-8 is a volume like any other.
    // A mount point hidden by a later mount on the same path is the later one.
    QList<VolumeInfo> out;
    DeviceNames names;
    QHash<QByteArray, qsizetype> at;
    for (const MountEntry& m : ReadMountTable()) {
        if (isPseudoMount(m))
            continue;
        struct statvfs st {
        };
        if (::statvfs(m.mountPoint.constData(), &st) != 0)
            continue; // not ready
        const VolumeInfo v = infoOfMount(m, &names);
        const auto seen = at.constFind(v.rootBytes);
        if (seen != at.constEnd()) {
            out[*seen] = v;
            continue;
        }
        at.insert(v.rootBytes, out.size());
        out.append(v);
    }
    return out;
}

std::optional<quint64> VolumeProvider::freeBytes(const QString& path) const
{
    if (path.isEmpty())
        return std::nullopt;
    // A path ending in a separator names the folder itself; otherwise only the
    // last part may be still to be made.
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    if (!QFileInfo::exists(existing)) {
        if (path.endsWith(u'/'))
            return std::nullopt;
        existing = QFileInfo(existing).path();
        if (!QFileInfo(existing).isDir())
            return std::nullopt;
    }
    struct statvfs st {
    };
    if (statvfs(QFile::encodeName(existing).constData(), &st) != 0)
        return std::nullopt;
    return quint64(st.f_bavail) * quint64(st.f_frsize);
}

VolumeProvider& VolumeProvider::Substitute()
{
    static VolumeProvider system;
    return system;
}

const VolumeProvider& Volumes()
{
    return Seam<VolumeProvider>();
}

DriveType ClassifyDriveType(const QString& fsType, const QString& device,
    const std::function<bool()>& removable, const std::function<bool()>& optical)
{
    if (isRemoteFileSystem(fsType, device))
        return DRIVE_REMOTE;
    if (fsType == QStringLiteral("iso9660") || fsType == QStringLiteral("udf") || optical())
        return DRIVE_CDROM;
    if (fsType == QStringLiteral("tmpfs") || fsType == QStringLiteral("ramfs"))
        return DRIVE_RAMDISK;
    if (removable())
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

bool IsNetworkOrUserSpaceFileSystem(quint64 magic)
{
    static const quint64 kinds[] = {
        0x6969, // NFS
        0x517B, // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2 and later
        0x564C, // NCP
        0x5346414F, // AFS
        0x6B414653, // kAFS
        0x73757245, // Coda
        0x01021997, // 9P
        0x00C36400, // Ceph
        0x0BD00BD0, // Lustre
        0x01161970, // GFS2
        0x7461636F, // OCFS2
        0x20030528, // OrangeFS
        0x65735546, // FUSE, whatever serves it
    };
    for (const quint64 kind : kinds)
        if (magic == kind)
            return true;
    return false;
}

bool OnNetworkOrUserSpaceFileSystem(const QString& path)
{
    const QString existing = NearestExistingPath(path);
    struct statfs st {
    };
    if (existing.isEmpty() || ::statfs(QFile::encodeName(existing).constData(), &st) != 0)
        return true;
    return IsNetworkOrUserSpaceFileSystem(quint64(quint32(st.f_type)));
}

std::optional<quint32> SerialFromFsUuid(const QString& uuid)
{
    QString hex = uuid;
    if (uuid.size() == 9 && uuid.at(4) == u'-')
        hex.remove(4, 1);
    else
        hex.remove(u'-');
    if (hex.size() < 8)
        return std::nullopt;
    bool ok = false;
    const quint32 serial = hex.left(8).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return serial;
}

QString FormatVolumeSerial(quint32 serial)
{
    return QStringLiteral("%1-%2")
        .arg(serial >> 16, 4, 16, QLatin1Char('0'))
        .arg(serial & 0xFFFF, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString NearestExistingPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            return {};
        p = parent;
    }
    return p;
}
