#include "platform/fs/volumes.h"
#include "platform/fs/win32errors.h"
#include "support/testenv.h"

#include <cerrno>
#include <gtest/gtest.h>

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

TEST(Volumes, MeasuresAPathThatDoesNotExistYetOnItsFileSystem)
{
    const QString dir = testsupport::MakeTempDir();
    const auto free = Volumes().freeBytes(dir + QStringLiteral("/not/yet/here.jpg"));
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_EQ(NearestExistingPath(dir + QStringLiteral("/not/yet")), dir);
    const auto vol = Volumes().volumeOf(dir);
    ASSERT_TRUE(vol.has_value());
    EXPECT_TRUE(vol->rootPath.endsWith(u'/'));
    EXPECT_TRUE(dir.startsWith(vol->rootPath.chopped(vol->rootPath.size() > 1 ? 1 : 0)));
}

TEST(Win32Errors, MapsErrnoOntoTheCodesMessagesUse)
{
    EXPECT_EQ(Win32ErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Win32ErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Win32ErrorFromErrno(EROFS), ERROR_WRITE_PROTECT);
    EXPECT_EQ(Win32ErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
    EXPECT_EQ(Win32ErrorFromErrno(EPROTO), ERROR_GEN_FAILURE);
}
