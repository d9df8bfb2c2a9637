#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Profile, KeepsSectionsAndDefaultsAndIsTheRegistryKeyOfTheProgram)
{
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("Missing"), 42), 42);
    EXPECT_TRUE(WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("KankyoImportDate"), 1));
    EXPECT_TRUE(WriteProfileString(QStringLiteral("Viewer"), QStringLiteral("Name"), QStringLiteral("写真")));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("KankyoImportDate"), 0), 1);
    EXPECT_EQ(GetProfileString(QStringLiteral("Viewer"), QStringLiteral("Name")), QStringLiteral("写真"));
    // A text where a number is expected reads as the default.
    WriteProfileString(QStringLiteral("Browser"), QStringLiteral("Bad"), QStringLiteral("x1"));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("Bad"), 7), 7);

    // The same values seen as registry keys of the program.
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrenco\\Orrindav.2.0\\Viewer"),
                  QStringLiteral("Name"))
                  .toString(),
        QStringLiteral("写真"));
    // Another program's key is a file of its own; the machine root is separate.
    EXPECT_TRUE(
        RegistryWrite(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrenco\\Camwarden\\CamwardenInfo"),
            QStringLiteral("FullPath"), QStringLiteral("/opt/cam")));
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrenco\\Camwarden\\CamwardenInfo"),
                  QStringLiteral("FullPath"))
                  .toString(),
        QStringLiteral("/opt/cam"));
    EXPECT_FALSE(RegistryValue(HKEY_LOCAL_MACHINE,
        QStringLiteral("Software\\Tavrenco\\Camwarden\\CamwardenInfo"), QStringLiteral("FullPath"))
                     .isValid());
    EXPECT_TRUE(Profile().fileName().startsWith(testsupport::TestRoot()));
}

TEST(MessageSink, RecordsTextCaptionAndAnswers)
{
    testsupport::MessageRecorder rec;
    rec.queueAnswer(IDNO);
    EXPECT_EQ(ShowMessage(QStringLiteral("続けますか"), QStringLiteral("インポート"), MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("完了")), IDOK);
    ASSERT_EQ(rec.count(), 2u);
    EXPECT_EQ(rec.messages()[0].caption, QStringLiteral("インポート"));
    EXPECT_EQ(rec.lastCaption(), QStringLiteral("Orrindav.2.0"));
    EXPECT_EQ(rec.lastText(), QStringLiteral("完了"));
}

// Machine-wide values a test writes stay in the run's private folder, however
// the test program is run (as root Qt's own system folder would be /etc/xdg).
TEST(Profile, MachineWideValuesOfATestStayInItsOwnFolder)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        const QSettings machine(
            format, QSettings::SystemScope, QStringLiteral("Tavrenco"), QStringLiteral("Probe"));
        EXPECT_TRUE(machine.fileName().startsWith(testsupport::TestRoot() + u'/'))
            << qPrintable(machine.fileName());
    }
    // A machine-wide value written the program's way lands there too.
    ASSERT_TRUE(RegistryWrite(
        HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tavrenco\\Probe"), QStringLiteral("V"), 1));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/etc/xdg/Tavrenco/Probe.conf")));
    QDir sysconfig(testsupport::TestRoot() + QStringLiteral("/sysconfig"));
    EXPECT_TRUE(sysconfig.exists());
    EXPECT_TRUE(
        RegistryDelete(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tavrenco\\Probe"), QStringLiteral("V")));
}

TEST(Profile, AValueWrittenAgainUnchangedLeavesTheFileAlone)
{
    const auto inode = [] {
        struct stat st {
        };
        return ::stat(QFile::encodeName(Profile().fileName()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("Same"), 3));
    ASSERT_TRUE(WriteProfileString(QStringLiteral("Viewer"), QStringLiteral("Same"), QStringLiteral("写真")));
    const ino_t written = inode();
    ASSERT_NE(written, ino_t(0));
    // The same values again: true, and the file is not replaced.
    EXPECT_TRUE(WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("Same"), 3));
    EXPECT_TRUE(WriteProfileString(QStringLiteral("Viewer"), QStringLiteral("Same"), QStringLiteral("写真")));
    EXPECT_EQ(inode(), written);
    // Another value, or a number stored where a text was, is written.
    EXPECT_TRUE(WriteProfileString(QStringLiteral("Browser"), QStringLiteral("Same"), QStringLiteral("3 ")));
    EXPECT_NE(inode(), written);
    EXPECT_EQ(GetProfileString(QStringLiteral("Browser"), QStringLiteral("Same")), QStringLiteral("3 "));
    EXPECT_TRUE(WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("Same"), 4));
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("Same"), 0), 4);
}
