// The holiday list: made from the table or the shipped file when missing, read
// from numbers, written whole or not at all.
#include "platform/text/cp932.h"
#include "print/holidays/holidaylist.h"
#include "store/system/userfolders.h"
#include "support/fsfixtures.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class HolidayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedProgram = g_ProgramDir;
        m_savedUser = g_UserDataDir;
        g_ProgramDir = testsupport::MakeTempDir(QStringLiteral("program")) + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
    }
    void TearDown() override
    {
        g_ProgramDir = m_savedProgram;
        g_UserDataDir = m_savedUser;
    }
    static void WriteUserFile(const QByteArray& bytes)
    {
        QDir().mkpath(g_UserDataDir + QStringLiteral("PrintHoliday"));
        ASSERT_TRUE(testsupport::WriteBytes(HolidayCsvPath(), bytes));
    }
    static QStringList Records()
    {
        QString text = cp932::decode(testsupport::ReadBytes(HolidayCsvPath()));
        QStringList records = text.split(QStringLiteral("\r\n"));
        if (!records.isEmpty() && records.back().isEmpty())
            records.pop_back();
        return records;
    }
    testsupport::MessageRecorder m_boxes;
    QString m_savedProgram, m_savedUser;
};

TEST_F(HolidayTest, WithoutAnyFileTheTableIsWrittenAndRead)
{
    HolidayList list;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, list));
    EXPECT_EQ(list.size(), 255);
    EXPECT_EQ(list, BuiltInHolidays());
    const QStringList records = Records();
    ASSERT_EQ(records.size(), 256);
    // The header is in code page 932.
    EXPECT_EQ(
        testsupport::ReadBytes(HolidayCsvPath()).left(15), QByteArray("\x94\x4e,\x8c\x8e,\x93\xfa\r\n2004,"));
    EXPECT_EQ(records[1], QStringLiteral("2004,1,1"));
    EXPECT_EQ(records[2], QStringLiteral("2004,1,12"));
    EXPECT_EQ(records.back(), QStringLiteral("2020,12,23"));
    EXPECT_EQ(list[12], QStringLiteral("200411 3"));
    EXPECT_EQ(list[13], QStringLiteral("20041123"));
    EXPECT_EQ(m_boxes.count(), 0u);
}

TEST_F(HolidayTest, TheShippedFileIsCopiedWhenTheUserHasNone)
{
    const QString shipped
        = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/oqf_holiday.csv");
    ASSERT_TRUE(QFile::exists(shipped));
    ASSERT_TRUE(QFile::copy(shipped, DefaultHolidayCsvPath()));
    HolidayList list;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, list));
    EXPECT_EQ(list, BuiltInHolidays());
    EXPECT_EQ(testsupport::ReadBytes(HolidayCsvPath()), testsupport::ReadBytes(shipped));
}

TEST_F(HolidayTest, TextsAreMadeFromTheNumbers)
{
    // A leading zero reads as the number; a field that is no number, and a record
    // of two fields, add nothing.
    WriteUserFile("\x94\x4e,\x8c\x8e,\x93\xfa\r\n2004,01,01\r\n2005,5,x\r\n2006,5\r\n2007, 7,9\r\n");
    HolidayList list;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, list));
    EXPECT_EQ(list, (QStringList{QStringLiteral("2004 1 1"), QStringLiteral("2007 7 9")}));
    EXPECT_TRUE(IsHoliday(list, 2004, 1, 1));
    // Written back, the date stays the same date.
    ASSERT_TRUE(SaveHolidayCsv(nullptr, list, false));
    EXPECT_EQ(Records(),
        (QStringList{QStringLiteral("年,月,日"), QStringLiteral("2004,1,1"), QStringLiteral("2007,7,9")}));
    HolidayList again;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, again));
    EXPECT_EQ(again, list);
}

TEST_F(HolidayTest, AFourthFieldStopsTheReadWithTheMessage)
{
    WriteUserFile("a,b,c\r\n2004,1,1\r\n2004,2,11,9\r\n2004,3,20\r\n");
    HolidayList list;
    EXPECT_FALSE(LoadHolidayCsv(nullptr, list));
    EXPECT_EQ(list, QStringList{QStringLiteral("2004 1 1")});
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("休日情報を取得することができませんでした。"));
}

TEST_F(HolidayTest, SavingOneDateWritesTwoRecords)
{
    ASSERT_TRUE(SaveHolidayCsv(nullptr, {QStringLiteral("2004 1 1")}, false));
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("年,月,日"), QStringLiteral("2004,1,1")}));
}

TEST_F(HolidayTest, AFailedSaveKeepsTheOldFile)
{
    WriteUserFile("\x94\x4e,\x8c\x8e,\x93\xfa\r\n2010,5,5\r\n");
    const QByteArray before = testsupport::ReadBytes(HolidayCsvPath());
    testsupport::Undeletable lock(HolidayCsvPath());
    if (!lock.ok())
        GTEST_SKIP() << "the file cannot be locked here";
    EXPECT_FALSE(SaveHolidayCsv(nullptr, BuiltInHolidays(), false));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("休日情報を保存することができませんでした。"));
    EXPECT_EQ(testsupport::ReadBytes(HolidayCsvPath()), before);
}

} // namespace
