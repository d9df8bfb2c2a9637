#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "support/testenv.h"

#include <QSettings>
#include <gtest/gtest.h>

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
