// Handing a file to the desktop: a hand-over that the opener refuses (no
// program for the file's kind), a program that ends at once unable to show a
// window and a program that is not there at all are each reported once; one
// that takes the file is not.
#include "platform/ui/desktopopen.h"
#include "support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DesktopOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bin = testsupport::MakeTempDir(QStringLiteral("opener"));
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin) + ":/usr/bin:/bin");
    }
    void TearDown() override { qputenv("PATH", m_savedPath); }
    // An opener that records what it was handed and ends with the code.
    void Opener(int code)
    {
        const QString path = m_bin + QStringLiteral("/xdg-open");
        ASSERT_TRUE(testsupport::WriteBytes(path,
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1/handed'\nexit %2\n")
                .arg(m_bin)
                .arg(code)
                .toUtf8()));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Runs the hand-over to its end and counts the failures it reported.
    int Failures(QProcess* process)
    {
        EXPECT_NE(process, nullptr);
        if (!process)
            return -1;
        QSignalSpy gone(process, &QObject::destroyed);
        EXPECT_TRUE(gone.wait(60000));
        return m_failures;
    }

    QString m_bin;
    QByteArray m_savedPath;
    int m_failures = 0;
};

TEST_F(DesktopOpenTest, EachWayAHandOverFailsIsReportedOnceAndASuccessNever)
{
    const QString file = m_bin + QStringLiteral("/写真 一覧.pdf");
    ASSERT_TRUE(testsupport::WriteBytes(file, "%PDF-1.4\n"));
    const struct {
        int code;
        int failures;
    } cases[] = {{0, 0}, {3, 1}, {4, 1}};
    for (const auto& c : cases) {
        m_failures = 0;
        Opener(c.code);
        EXPECT_EQ(Failures(OpenWithDesktop(file, [this] { ++m_failures; })), c.failures) << c.code;
        QFile handed(m_bin + QStringLiteral("/handed"));
        ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(handed.readAll()), file) << "the path reaches the opener as one argument";
    }
    // A program that is not there.
    m_failures = 0;
    EXPECT_EQ(
        Failures(StartWatched(m_bin + QStringLiteral("/no-such-program"), {}, [this] { ++m_failures; })), 1);
    // A program killed by a signal.
    m_failures = 0;
    EXPECT_EQ(Failures(StartWatched(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}, [this] { ++m_failures; })),
        1);
}

} // namespace
