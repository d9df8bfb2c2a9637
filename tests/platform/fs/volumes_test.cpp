#include "platform/fs/volumes.h"
#include "platform/fs/win32errors.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

TEST(Volumes, SerialFromFileSystemIdentity)
{
    struct Case {
        const char* uuid;
        std::optional<quint32> serial;
    };
    const Case cases[] = {
        {"1A2B-3C4D", 0x1A2B3C4D},
        {"0123abcd-ef01-2345-6789-abcdef012345", 0x0123ABCD},
        {"", std::nullopt},
        {"XYZ0-1234", std::nullopt},
        {"12-34", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialFromFsUuid(QString::fromLatin1(c.uuid)), c.serial) << c.uuid;
    EXPECT_EQ(FormatVolumeSerial(0x1A2B3C4D), QStringLiteral("1A2B-3C4D"));
    EXPECT_EQ(FormatVolumeSerial(0x00000A0B), QStringLiteral("0000-0A0B"));
}

TEST(Volumes, DriveTypeFromFileSystemAndDevice)
{
    struct Case {
        const char* fs;
        const char* device;
        bool removable, optical;
        DriveType type;
    };
    const Case cases[] = {
        {"ext4", "/dev/sda2", false, false, DRIVE_FIXED},
        {"vfat", "/dev/sdb1", true, false, DRIVE_REMOVABLE},
        {"iso9660", "/dev/sr0", true, true, DRIVE_CDROM},
        {"udf", "/dev/sr0", true, true, DRIVE_CDROM},
        // An optical drive holding a disc of another file system.
        {"ext2", "/dev/sr0", true, true, DRIVE_CDROM},
        {"tmpfs", "tmpfs", false, false, DRIVE_RAMDISK},
        {"ramfs", "ramfs", false, false, DRIVE_RAMDISK},
        {"nfs", "server:/export", false, false, DRIVE_REMOTE},
        {"nfs4", "server:/", false, false, DRIVE_REMOTE},
        {"cifs", "//server/share", false, false, DRIVE_REMOTE},
        {"smb3", "//server/share", false, false, DRIVE_REMOTE},
        {"fuse.sshfs", "user@host:/home/user", false, false, DRIVE_REMOTE},
        {"fuse.rclone", "drive:photos", false, false, DRIVE_REMOTE},
        // A user-space file system of a remote place not in the list.
        {"fuse.someftp", "ftp.example:/pub", false, false, DRIVE_REMOTE},
        // User-space file systems over a local disk stay what the disk is.
        {"fuseblk", "/dev/sdc1", true, false, DRIVE_REMOVABLE},
        {"fuse.portal", "portal", false, false, DRIVE_FIXED},
    };
    for (const Case& c : cases) {
        int asked = 0;
        const DriveType type = ClassifyDriveType(
            QString::fromLatin1(c.fs), QString::fromLatin1(c.device),
            [&] {
                ++asked;
                return c.removable;
            },
            [&] {
                ++asked;
                return c.optical;
            });
        EXPECT_EQ(type, c.type) << c.fs << " " << c.device;
        // The device is not asked about a remote file system.
        if (c.type == DRIVE_REMOTE) {
            EXPECT_EQ(asked, 0) << c.fs;
        }
    }
}

// The kernel's number of a file system tells network and user-space ones from
// those of a local disk, whatever the mount table calls them.
TEST(Volumes, NetworkAndUserSpaceFileSystemsByTheKernelsNumber)
{
    const std::pair<quint64, bool> cases[] = {
        {0xEF53, false}, // ext2/3/4
        {0x01021994, false}, // tmpfs
        {0x9123683E, false}, // Btrfs
        {0x58465342, false}, // XFS
        {0x4D44, false}, // FAT
        {0x6969, true}, // NFS
        {0xFF534D42, true}, // CIFS
        {0xFE534D42, true}, // SMB2
        {0x517B, true}, // SMB
        {0x65735546, true}, // FUSE
        {0x01021997, true}, // 9P
        {0x00C36400, true}, // Ceph
    };
    for (const auto& [magic, remote] : cases)
        EXPECT_EQ(IsNetworkOrUserSpaceFileSystem(magic), remote) << std::hex << magic;
    // The test's own folder lies on a local file system; a path that does not
    // exist yet is asked of its nearest existing folder.
    const QString dir = testsupport::MakeTempDir();
    EXPECT_FALSE(OnNetworkOrUserSpaceFileSystem(dir + QStringLiteral("/not/yet/here.mdb")));
}

TEST(Volumes, MeasuresAFileAboutToBeMadeOnItsFoldersFileSystem)
{
    const QString dir = testsupport::MakeTempDir();
    const auto free = Volumes().freeBytes(dir + QStringLiteral("/here.jpg"));
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    // The same file system as the folder's own, as the kernel tells it (other
    // writers on the machine may use some room meanwhile).
    struct statvfs st {
    };
    ASSERT_EQ(::statvfs(QFile::encodeName(dir).constData(), &st), 0);
    const qint64 kernel = qint64(st.f_bavail) * qint64(st.f_frsize);
    EXPECT_LT(std::llabs(qint64(*free) - kernel), qint64(256) << 20);
    EXPECT_EQ(NearestExistingPath(dir + QStringLiteral("/not/yet")), dir);
    const auto vol = Volumes().volumeOf(dir);
    ASSERT_TRUE(vol.has_value());
    EXPECT_TRUE(vol->rootPath.endsWith(u'/'));
    EXPECT_TRUE(dir.startsWith(vol->rootPath.chopped(vol->rootPath.size() > 1 ? 1 : 0)));
}

// A removed card's folders are gone: what lies above them (the mount point's
// parent, the system disk) is another volume, whose room says nothing about
// the card's.
TEST(Volumes, TheFreeSpaceOfAFolderThatIsGoneIsUnknown)
{
    const QString dir = testsupport::MakeTempDir();
    for (const QString& gone : {dir + QStringLiteral("/card/DCIM/100/x.jpg"),
             dir + QStringLiteral("/card/DCIM"), dir + QStringLiteral("/card/")}) {
        SCOPED_TRACE(qPrintable(gone));
        EXPECT_EQ(Volumes().freeBytes(gone), std::nullopt);
    }
    // Once the folder is there, it is measured.
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/card/DCIM")));
    EXPECT_TRUE(Volumes().freeBytes(dir + QStringLiteral("/card/DCIM")).has_value());
    EXPECT_TRUE(Volumes().freeBytes(dir + QStringLiteral("/card/")).has_value());
}

TEST(Win32Errors, MapsErrnoOntoTheCodesMessagesUse)
{
    EXPECT_EQ(Win32ErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Win32ErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Win32ErrorFromErrno(EROFS), ERROR_WRITE_PROTECT);
    EXPECT_EQ(Win32ErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
    EXPECT_EQ(Win32ErrorFromErrno(EPROTO), ERROR_GEN_FAILURE);
}
