// The mount table read by each mount point's own bytes, and its changes learnt
// from the kernel. The real table is exercised in a mount namespace of the
// test's own (a user namespace maps the test's user to root there), where
// mounts come and go without touching the machine's.
#include "platform/fs/mounttable.h"
#include "platform/fs/volumes.h"
#include "support/testenv.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// Names a user or a camera may give a medium: spaces, a tab, a newline, a
// backslash, Japanese, and bytes that are not UTF-8.
QList<QByteArray> OddNames(int count)
{
    const QByteArray shapes[] = {
        "SD CARD",
        "two  spaces ",
        QByteArray("tab\there"),
        QByteArray("new\nline"),
        "back\\slash\\040",
        "カメラ",
        QByteArray("latin1 caf\xe9"),
        QByteArray("\xff\xfe bytes"),
        "plain",
    };
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i)
        names << shapes[i % std::size(shapes)] + ' ' + QByteArray::number(i);
    return names;
}

// In the namespace: mounts a file system on each odd name, lists the volumes,
// and watches one more mount come and go. Prints what it found.
int MountNamespaceChild()
{
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/orrinda-mounts-XXXXXX"));
    if (!base.isValid() || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 2;
    const QByteArray root = QFile::encodeName(base.path()) + '/';
    const QList<QByteArray> names = OddNames(300);
    for (const QByteArray& name : names) {
        const QByteArray path = root + name;
        if (::mkdir(path.constData(), 0700) != 0
            || ::mount("card source", path.constData(), "tmpfs", 0, "size=64k") != 0)
            return 3;
    }
    QSet<QByteArray> listed;
    for (const VolumeInfo& v : Volumes().mountedVolumes())
        if (v.rootBytes.startsWith(root) && v.fsType == QStringLiteral("tmpfs"))
            listed.insert(v.rootBytes);
    int found = 0;
    for (const QByteArray& name : names) {
        if (listed.contains(root + name + '/'))
            ++found;
        else
            std::printf("missing: %s\n", (root + name).toHex().constData());
    }
    std::printf("listed %d of %d\n", found, int(names.size()));
    // The text of a name that is UTF-8 is the name itself.
    for (const VolumeInfo& v : Volumes().mountedVolumes())
        if (v.rootBytes == root + "カメラ 5/"
            && v.rootPath == QFile::decodeName(root) + QStringLiteral("カメラ 5/"))
            std::printf("text kept\n");

    CMountWatch watch;
    QSignalSpy changed(&watch, &CMountWatch::changed);
    const QByteArray more = root + "arrives later";
    ::mkdir(more.constData(), 0700);
    if (::mount("none", more.constData(), "tmpfs", 0, "size=64k") != 0)
        return 4;
    if (watch.IsWatching() && changed.wait())
        std::printf("told of the mount\n");
    changed.clear();
    if (::umount(more.constData()) == 0 && changed.wait())
        std::printf("told of the unmount\n");
    bool stillListed = false;
    for (const MountEntry& m : ReadMountTable())
        stillListed |= m.mountPoint == more;
    std::printf("%s\n", stillListed ? "still listed" : "gone");
    for (const QByteArray& name : names)
        ::umount((root + name).constData());
    return 0;
}
const testsupport::ChildEntry g_mountNamespace("mount-namespace", &MountNamespaceChild);

} // namespace

TEST(MountTable, NamesAreReadWithTheirEscapesUndone)
{
    const QByteArray text
        = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
          "90 22 8:17 / /media/user/SD\\040CARD rw,nosuid shared:40 - vfat /dev/sdb1 rw,fmask=0022\n"
          "91 22 0:50 / /mnt/new\\012line\\011tab\\134x rw - tmpfs my\\040source rw\n"
          "92 22 0:51 / /mnt/caf\\351 rw - tmpfs none rw\n"
          "93 22 0:52 / /mnt/odd\\9 rw master:3 unbindable - fuse.sshfs host:/home rw\n"
          "not a mount at all\n";
    const QList<MountEntry> mounts = ParseMountInfo(text);
    ASSERT_EQ(mounts.size(), 5);
    EXPECT_EQ(mounts[1].mountPoint, QByteArray("/media/user/SD CARD"));
    EXPECT_EQ(mounts[1].Path(), QStringLiteral("/media/user/SD CARD"));
    EXPECT_EQ(mounts[1].fsType, QByteArray("vfat"));
    EXPECT_EQ(mounts[1].source, QByteArray("/dev/sdb1"));
    EXPECT_EQ(mounts[2].mountPoint, QByteArray("/mnt/new\nline\ttab\\x"));
    EXPECT_EQ(mounts[2].source, QByteArray("my source"));
    // A byte that is not UTF-8 is kept as it is.
    EXPECT_EQ(mounts[3].mountPoint, QByteArray("/mnt/caf\xe9"));
    // A backslash that starts no escape stays; optional fields are passed over.
    EXPECT_EQ(mounts[4].mountPoint, QByteArray("/mnt/odd\\9"));
    EXPECT_EQ(mounts[4].fsType, QByteArray("fuse.sshfs"));
    EXPECT_EQ(mounts[4].source, QByteArray("host:/home"));
}

TEST(MountTable, EveryOddlyNamedMountIsListedAndItsChangesAreTold)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "no unshare to make a mount namespace";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORRINDA_TEST_CHILD"), QStringLiteral("mount-namespace"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("unshare"),
        {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
            QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(-1));
    const QByteArray output = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    // unshare itself refuses where the system allows no user namespaces.
    if (child.exitCode() != 0 && output.isEmpty() && errors.startsWith("unshare:"))
        GTEST_SKIP() << "no user and mount namespace here: " << errors.constData();
    ASSERT_EQ(child.exitCode(), 0) << output.constData() << errors.constData();
    EXPECT_TRUE(output.contains("listed 300 of 300\n")) << output.constData();
    EXPECT_TRUE(output.contains("text kept\n")) << output.constData();
    EXPECT_TRUE(output.contains("told of the mount\n")) << output.constData();
    EXPECT_TRUE(output.contains("told of the unmount\n")) << output.constData();
    EXPECT_TRUE(output.contains("gone\n")) << output.constData();
}
