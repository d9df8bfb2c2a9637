// Mail hand-over: PATH points at a fake "xdg-email" that records its arguments,
// so the test sees exactly what the mail program would get.
#include "pipeline/transfer/sendmail.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using testsupport::MakeTempDir;
using testsupport::MessageRecorder;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The environment belongs to the whole process, so SetUp keeps the old PATH and TearDown puts it
// back; otherwise a later test would go on searching this test's folder. SendMailMapi is given no
// program path, which leaves PATH as the way to put a fake in its place.
class SendMail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPath = qgetenv("PATH");
        dir = MakeTempDir(QStringLiteral("mail"));
        record = dir + QStringLiteral("/args");
        qputenv("J2_FAKE_MAIL_RECORD", QFile::encodeName(record));
        // Success is the default here, so a test that never sets an exit status gets a hand-over
        // that worked.
        qputenv("J2_FAKE_MAIL_EXIT", "0");
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        qunsetenv("J2_FAKE_MAIL_RECORD");
        qunsetenv("J2_FAKE_MAIL_EXIT");
    }

    // A fake hand-over program that writes each argument followed by a NUL.
    void installFake()
    {
        const QString bin = dir + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        const QString script = bin + QStringLiteral("/xdg-email");
        // The script empties the record before it writes, so a second run replaces the arguments
        // of the first instead of adding to them.
        ASSERT_TRUE(WriteBytes(script,
            "#!/bin/sh\n"
            ": > \"$J2_FAKE_MAIL_RECORD\"\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$J2_FAKE_MAIL_RECORD\"; done\n"
            "exit \"$J2_FAKE_MAIL_EXIT\"\n"));
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // PATH is replaced, not extended, so an xdg-email installed on the machine cannot be
        // found. The script still runs because /bin/sh is named in full and printf is built into
        // the shell.
        qputenv("PATH", QFile::encodeName(bin));
    }

    QStringList recordedArgs() const
    {
        // Every argument ends with a NUL, so splitting gives one empty piece too many: "a", NUL,
        // "b", NUL becomes "a", "b" and "". An empty record splits into a single empty piece and
        // so comes back as no arguments.
        QStringList args;
        const QByteArray bytes = ReadBytes(record);
        for (const QByteArray& a : bytes.split('\0'))
            args << QString::fromUtf8(a);
        if (!args.isEmpty())
            args.removeLast(); // after the last terminator
        return args;
    }

    QByteArray savedPath;
    QString dir, record;
};

TEST_F(SendMail, AttachesEachFileAsOneArgumentWhateverItsName)
{
    installFake();
    MessageRecorder messages;
    const QStringList paths
        = {dir + QStringLiteral("/写真 1.jpg"), dir + QStringLiteral("/$(touch pwned);'\".jpg"),
            dir + QStringLiteral("/-x.jpg"), dir + QStringLiteral("/not sent.jpg")};
    // The count is 3 for a list of four, so the last path must not be handed over.
    SendMailMapi(paths, 3);
    EXPECT_EQ(messages.count(), 0u);
    EXPECT_EQ(recordedArgs(),
        QStringList({QStringLiteral("--attach"), paths[0], QStringLiteral("--attach"), paths[1],
            QStringLiteral("--attach"), paths[2]}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/pwned")));
}

TEST_F(SendMail, MissingHandOverTellsTheUserAndStartsNothing)
{
    const QString empty = dir + QStringLiteral("/empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    // With an empty folder as the whole PATH the search fails even where xdg-utils is installed.
    qputenv("PATH", QFile::encodeName(empty));
    MessageRecorder messages;
    SendMailMapi({dir + QStringLiteral("/a.jpg")}, 1);
    ASSERT_EQ(messages.count(), 1u);
    EXPECT_EQ(messages.lastText(),
        QStringLiteral(
            "メールプログラムに受け渡す xdg-email が見つかりません。\nxdg-utils をインストールして下さい。"));
    // The type also carries the button flags; the mask leaves the icon alone for the comparison.
    EXPECT_EQ(messages.messages().back().type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(SendMail, RefusedHandOverIsReportedWithWhatIsMissing)
{
    // The hand-over's own exit statuses: 3 when the desktop has no program
    // that takes a new message, 4 when the action failed.
    const struct {
        const char* exit;
        QString text;
    } cases[] = {
        {"3",
            QStringLiteral("メールプログラムが見つかりません。\n"
                           "メールプログラムをインストールし、既定のメールプログラムに設定して下さい。")},
        {"4", QStringLiteral("メールを送信できませんでした。")},
    };
    installFake();
    for (const auto& c : cases) {
        qputenv("J2_FAKE_MAIL_EXIT", c.exit);
        MessageRecorder messages;
        SendMailMapi({dir + QStringLiteral("/a.jpg")}, 1);
        ASSERT_EQ(messages.count(), 1u) << c.exit;
        EXPECT_EQ(messages.lastText(), c.text) << c.exit;
        // Two arguments, the option and the path, show that the program did run before it refused.
        // They stay two in the second round because the script starts its record afresh.
        EXPECT_EQ(recordedArgs().size(), 2) << c.exit;
    }
}

} // namespace
