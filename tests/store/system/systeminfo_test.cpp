/*
 * Checks the queries about the machine, its user, volumes and free space, and the texts for error
 * codes. Names are compared with what the system itself reports, while volume answers mostly come
 * from a fake provider whose label, serial number and free space the tests change between calls.
 * The free-space check also shows messages, which a recorder catches so that their text, caption
 * and type can be compared.
 */
#include "platform/fs/volumes.h"
#include "store/system/systeminfo.h"
#include "support/platformfakes.h"
#include "support/testenv.h"

#include <QSysInfo>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The fake volumes with every path on one volume, installed while it lives.
struct FakeVolumes : testsupport::FakeVolumes {
    // With otherPaths empty no volume is known for a path, so a test must assign one before a
    // volume lookup can succeed.
    FakeVolumes() { otherPaths.reset(); }
    // Being a member of the derived struct, this is destroyed before the base, so the provider is
    // taken out while the fake still exists.
    ScopedSeams seams{SeamSet().set<VolumeProvider>(this)};
};

} // namespace

TEST(SystemInfo, NamesOfMachineAndUser)
{
    EXPECT_EQ(GetWindowsVersionCode(), 11);
    // The expected name belongs to the effective user id, not to an environment variable such as
    // USER.
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(GetLogonUserName(), QString::fromLocal8Bit(pw->pw_name));
    EXPECT_FALSE(GetMachineName().isEmpty());
    EXPECT_EQ(GetMachineName(), QSysInfo::machineHostName());
    EXPECT_EQ(GetComputerUserName(), GetMachineName() + QStringLiteral(":") + GetLogonUserName());
}

TEST(SystemInfo, GetVolumeInfoQuiet)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("vol"));
    FakeVolumes fake;
    VolumeInfo card;
    card.rootPath = QStringLiteral("/media/card/");
    card.label = QStringLiteral("CARD");
    card.serial = 0x1A2B3C4D;
    card.hasSerial = true;
    fake.otherPaths = card;
    QString label;
    quint32 serial = 7;
    EXPECT_NE(GetVolumeInfoQuiet(dir, &label, &serial), 0);
    EXPECT_EQ(label, QStringLiteral("CARD"));
    EXPECT_EQ(serial, 0x1A2B3C4Du);
    // Both outputs are optional; the return value alone tells whether there is a volume.
    EXPECT_NE(GetVolumeInfoQuiet(dir, nullptr, nullptr), 0);

    fake.otherPaths->hasSerial = false;
    fake.otherPaths->serial = 0xFFFF; // meaningless without hasSerial
    EXPECT_NE(GetVolumeInfoQuiet(dir, &label, &serial), 0);
    EXPECT_EQ(serial, 0u);

    // A drive without its medium: the folder that stood for it is gone, and the
    // volume of its parent must not answer for it.
    label = QStringLiteral("unchanged");
    EXPECT_EQ(GetVolumeInfoQuiet(dir + QStringLiteral("/card"), &label, &serial), 0);
    EXPECT_EQ(label, QStringLiteral("unchanged"));
    fake.otherPaths.reset();
    EXPECT_EQ(GetVolumeInfoQuiet(dir, &label, &serial), 0);
}

TEST(SystemInfo, GetDriveFreeSpaceMeasuresThePathsFileSystem)
{
    quint64 free = 0;
    const QString dir = testsupport::MakeTempDir(QStringLiteral("free"));
    // The file x.jpg doesn't exist, but its folder does, and that is enough to measure. Success is
    // 0 and failure -1.
    EXPECT_EQ(GetDriveFreeSpace(dir + QStringLiteral("/x.jpg"), &free), 0);
    EXPECT_GT(free, 0u);
    // A folder that is gone (a card taken out) has no room to tell.
    free = 7;
    EXPECT_EQ(GetDriveFreeSpace(dir + QStringLiteral("/card/DCIM/x.jpg"), &free), -1);
    EXPECT_EQ(free, 7u);

    FakeVolumes fake;
    fake.free = 12345;
    EXPECT_EQ(GetDriveFreeSpace(QStringLiteral("//srv/share/photos/x.jpg"), &free), 0);
    EXPECT_EQ(free, 12345u);
    // The share path must reach the provider once and uncut, not shortened to its server or root.
    EXPECT_EQ(fake.asked, QStringList{QStringLiteral("//srv/share/photos/x.jpg")}) << "measured whole";
    fake.free.reset();
    EXPECT_EQ(GetDriveFreeSpace(dir, &free), -1);
}

TEST(SystemInfo, CheckFreeSpaceForWork)
{
    struct Case {
        std::optional<quint64> free;
        bool result;
        const char16_t* message;
    };
    // A result of true means that work can't go on. The limit is inclusive: 16777216 bytes (16
    // MiB) pass without a message, one byte less is refused. An unknown amount is refused too,
    // with its own text.
    const Case cases[] = {
        {16777216, false, nullptr},
        {quint64(1) << 40, false, nullptr},
        {16777215, true, u"空き容量が不足しています。"},
        {0, true, u"空き容量が不足しています。"},
        {std::nullopt, true, u"ドライブ情報が取得できませんでした。"},
    };
    FakeVolumes fake;
    for (const Case& c : cases) {
        testsupport::MessageRecorder rec;
        fake.free = c.free;
        EXPECT_EQ(CheckFreeSpaceForWork(QStringLiteral("/album/2005")), c.result);
        if (!c.message) {
            EXPECT_EQ(rec.count(), 0u);
            continue;
        }
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.lastText(), QString::fromUtf16(c.message));
        EXPECT_EQ(rec.lastCaption(), AppTitle());
        EXPECT_EQ(rec.messages().back().type, unsigned(MB_OK));
    }
}

TEST(SystemInfo, FileVersionAndErrorTexts)
{
    quint32 version = 99;
    EXPECT_FALSE(GetFileVersionNumber(QStringLiteral("/bin/sh"), &version));
    EXPECT_EQ(version, 0u);

    // Codes 5 and 19 share one text. An unknown code returns false but still fills in the text, so
    // the output can be shown either way.
    const std::tuple<int, bool, const char16_t*> cases[] = {
        {2, true, u"ファイルが見つかりません。"},
        {5, true, u"ここには書き込みすることができません。"},
        {19, true, u"ここには書き込みすることができません。"},
        {112, true, u"空き容量が不足しています。"},
        {3, false, u"不明"},
        {0, false, u"不明"},
        {-1, false, u"不明"},
    };
    for (const auto& [code, known, text] : cases) {
        QString t;
        EXPECT_EQ(GetWin32ErrorText(code, &t), known) << code;
        EXPECT_EQ(t, QString::fromUtf16(text)) << code;
    }
}
