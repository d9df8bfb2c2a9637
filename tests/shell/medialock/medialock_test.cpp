// The door lock, with the system's side recorded.
#include "shell/medialock/medialock.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A machine with an optical drive mounted on /media/cdrom and a card on /media/sd.
struct FakeSystem {
    // Only open, lockDoor and close add entries, in the order they run. Looking up a path or
    // asking whether a device is optical leaves no trace, so an empty list means that no drive was
    // touched.
    QStringList calls;
    bool openFails = false;
    MediaLockOps old;
    FakeSystem()
    {
        MediaLockOps ops;
        ops.deviceOf = [](const QString& path) {
            if (path.startsWith(QLatin1String("/media/cdrom")))
                return QStringLiteral("/dev/sr0");
            if (path.startsWith(QLatin1String("/media/sd")))
                return QStringLiteral("/dev/mmcblk0p1");
            // A path outside both mounts, such as /home/user/album, has no device and gets a null
            // string.
            return QString();
        };
        ops.isOptical = [](const QString& device) { return device == QLatin1String("/dev/sr0"); };
        ops.open = [this](const QString& device) {
            calls << QStringLiteral("open ") + device;
            // The 7 is an arbitrary descriptor that comes back in the entries, as in "lock 7",
            // which shows that the opened one is passed on; -1 stands for a failed open.
            return openFails ? -1 : 7;
        };
        ops.lockDoor = [this](int fd, bool lock) {
            calls << QStringLiteral("%1 %2")
                         .arg(lock ? QStringLiteral("lock") : QStringLiteral("unlock"))
                         .arg(fd);
            return true;
        };
        ops.close = [this](int fd) { calls << QStringLiteral("close %1").arg(fd); };
        // The operations are shared by all locks and capture this object, so the previous ones are
        // kept for the destructor to put back.
        old = CMediaLock::SetOps(ops);
    }
    ~FakeSystem() { CMediaLock::SetOps(old); }
};

} // namespace

TEST(MediaLock, OpticalDriveLockedEachTimeAndUnlockedAfterEach)
{
    // Declared before the lock, so that the lock is destroyed first, while the fake operations are
    // still in place.
    FakeSystem system;
    CMediaLock lock;
    for (int round = 0; round < 2; ++round) {
        lock.Lock(QStringLiteral("/media/cdrom/Album"));
        lock.Lock(QStringLiteral("/media/cdrom/Album")); // already taken: nothing more
        EXPECT_TRUE(lock.IsLocked());
        lock.Unlock();
        EXPECT_FALSE(lock.IsLocked());
    }
    EXPECT_EQ(system.calls,
        (QStringList{QStringLiteral("open /dev/sr0"), QStringLiteral("lock 7"), QStringLiteral("unlock 7"),
            QStringLiteral("close 7"), QStringLiteral("open /dev/sr0"), QStringLiteral("lock 7"),
            QStringLiteral("unlock 7"), QStringLiteral("close 7")}));
}

TEST(MediaLock, OtherMediaAndUnopenableDrivesStayUnlockedSilently)
{
    FakeSystem system;
    // The card has a device that is not optical, the album no device at all.
    for (const char* path : {"/media/sd/DCIM", "/home/user/album"}) {
        CMediaLock lock;
        lock.Lock(QString::fromLatin1(path));
        EXPECT_TRUE(lock.IsLocked()); // counts as taken
        EXPECT_FALSE(lock.HoldsDevice());
    }
    EXPECT_TRUE(system.calls.isEmpty());

    system.openFails = true;
    {
        CMediaLock lock;
        lock.Lock(QStringLiteral("/media/cdrom/Album"));
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(lock.HoldsDevice());
    }
    // Checked after the block, so it also shows that destroying the lock closes nothing when the
    // open failed.
    EXPECT_EQ(system.calls, QStringList{QStringLiteral("open /dev/sr0")});

    // The destructor unlocks a lock still taken.
    system.openFails = false;
    system.calls.clear();
    {
        CMediaLock lock;
        lock.Lock(QStringLiteral("/media/cdrom/Album"));
    }
    EXPECT_EQ(system.calls.last(), QStringLiteral("close 7"));
}

TEST(MediaLock, RealSystemLeavesAPlainFolderAlone)
{
    // On this machine's own folders: never an optical drive, never an error.
    CMediaLock lock;
    // No fake is installed here, so the lookup runs on the operations in force outside the other
    // tests.
    lock.Lock(QStringLiteral("/tmp"));
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_FALSE(lock.HoldsDevice());
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
}
