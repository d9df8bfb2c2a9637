#include "platform/fs/volumes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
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

DriveType driveTypeOf(const QStorageInfo& si)
{
    const QByteArray fs = si.fileSystemType();
    static const char* const remote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};
    for (const char* r : remote)
        if (fs == r)
            return DRIVE_REMOTE;
    if (fs == "iso9660" || fs == "udf")
        return DRIVE_CDROM;
    if (fs == "tmpfs" || fs == "ramfs")
        return DRIVE_RAMDISK;
    if (isRemovableDevice(QString::fromLocal8Bit(si.device())))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

VolumeInfo infoOf(const QStorageInfo& si)
{
    VolumeInfo v;
    v.rootPath = withSlash(si.rootPath());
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
    QList<VolumeInfo> out;
    for (const QStorageInfo& si : QStorageInfo::mountedVolumes())
        if (si.isValid() && si.isReady())
            out.append(infoOf(si));
    return out;
}

std::optional<quint64> VolumeProvider::freeBytes(const QString& path) const
{
    const QString existing = NearestExistingPath(path);
    if (existing.isEmpty())
        return std::nullopt;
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
