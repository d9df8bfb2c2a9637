// The holiday list: made from the table or the shipped file when missing, read
// from numbers, written whole or not at all.
#include "platform/text/cp932.h"
#include "print/holidays/holidaylist.h"
#include "print/holidays/japaneseholidays.h"
#include "store/system/userfolders.h"
#include "support/fsfixtures.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDate>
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
    EXPECT_EQ(list, BuiltInHolidays());
    const QStringList records = Records();
    ASSERT_EQ(records.size(), list.size() + 1);
    // The header is in code page 932.
    EXPECT_EQ(
        testsupport::ReadBytes(HolidayCsvPath()).left(15), QByteArray("\x94\x4e,\x8c\x8e,\x93\xfa\r\n2004,"));
    EXPECT_EQ(records[1], QStringLiteral("2004,1,1"));
    EXPECT_EQ(records[2], QStringLiteral("2004,1,12"));
    // Every year up to ten past the clock's has its holidays.
    EXPECT_TRUE(records.back().startsWith(QString::number(QDate::currentDate().year() + 10) + u','));
    EXPECT_TRUE(records.contains(QStringLiteral("2020,2,23")));
    EXPECT_FALSE(records.contains(QStringLiteral("2020,12,23")));
    EXPECT_EQ(list[12], QStringLiteral("200411 3"));
    EXPECT_EQ(list[13], QStringLiteral("20041123"));
    EXPECT_EQ(m_boxes.count(), 0u);
}

// The shipped file is the user's first file; the calendar years it does not
// reach get their built-in days in the new file, once, so this year's calendar
// has its holidays from the first use on.
TEST_F(HolidayTest, TheShippedFileIsCopiedWhenTheUserHasNone)
{
    const QString shipped
        = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/oqf_holiday.csv");
    ASSERT_TRUE(QFile::exists(shipped));
    ASSERT_TRUE(QFile::copy(shipped, DefaultHolidayCsvPath()));
    HolidayList list;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, list));
    EXPECT_EQ(list, BuiltInHolidays());
    // The file starts with the shipped records and holds what was read.
    const QByteArray file = testsupport::ReadBytes(HolidayCsvPath());
    EXPECT_TRUE(file.startsWith(testsupport::ReadBytes(shipped)));
    EXPECT_EQ(Records().size(), list.size() + 1);
    EXPECT_EQ(m_boxes.count(), 0u);
}

TEST_F(HolidayTest, TextsAreMadeFromTheNumbers)
{
    // A leading zero reads as the number; a field that is no number, and a record
    // of two fields, add nothing.
    WriteUserFile("\x94\x4e,\x8c\x8e,\x93\xfa\r\n2004,01,01\r\n2005,5,x\r\n2006,5\r\n2007, 7,9\r\n");
    HolidayList list;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, list));
    EXPECT_EQ(list, (QStringList{QStringLiteral("2004 1 1"), QStringLiteral("2007 7 9")}));
    // Written back, the date stays the same date.
    ASSERT_TRUE(SaveHolidayCsv(nullptr, list, false));
    EXPECT_EQ(Records(),
        (QStringList{QStringLiteral("年,月,日"), QStringLiteral("2004,1,1"), QStringLiteral("2007,7,9")}));
    HolidayList again;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, again));
    EXPECT_EQ(again, list);
}

// The list is the file: a file of one date is one holiday, and a year the user
// emptied and saved stays empty when the list is read again.
TEST_F(HolidayTest, TheListIsWhatTheFileHolds)
{
    WriteUserFile("\x94\x4e,\x8c\x8e,\x93\xfa\r\n2026,1,1\r\n");
    HolidayList list;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, list));
    EXPECT_EQ(list, QStringList{QStringLiteral("2026 1 1")});
    EXPECT_FALSE(IsHoliday(list, 2026, 5, 5));

    HolidayList full = BuiltInHolidays();
    const qsizetype before = full.size();
    full.removeIf([](const QString& text) { return text.startsWith(QStringLiteral("2026")); });
    ASSERT_LT(full.size(), before);
    ASSERT_TRUE(SaveHolidayCsv(nullptr, full, false));
    HolidayList read;
    ASSERT_TRUE(LoadHolidayCsv(nullptr, read));
    EXPECT_EQ(read, full);
    for (int day = 1; day <= 31; ++day)
        EXPECT_FALSE(IsHoliday(read, 2026, 5, day)) << day;
    EXPECT_EQ(m_boxes.count(), 0u);
}

// A date no calendar has is refused with the message; the good ones are kept,
// and nothing the file does not hold is added.
TEST_F(HolidayTest, ImpossibleDatesAreRefusedAndTheGoodOnesKept)
{
    WriteUserFile(
        "\x94\x4e,\x8c\x8e,\x93\xfa\r\n2020,8,10\r\n2004,13,32\r\n2021,2,29\r\n2020,7,7\r\n2026,0,5\r\n");
    HolidayList list;
    EXPECT_FALSE(LoadHolidayCsv(nullptr, list));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("休日情報を取得することができませんでした。"));
    EXPECT_EQ(list, (QStringList{QStringLiteral("2020 810"), QStringLiteral("2020 7 7")}));
}

// The built-in days of a year, written out from the published calendars.
TEST(HolidayRules, TheBuiltInDaysOfEachYear)
{
    const struct {
        int year;
        QList<std::pair<int, int>> days;
    } cases[] = {
        // The table's years.
        {2004,
            {{1, 1}, {1, 12}, {2, 11}, {3, 20}, {4, 29}, {5, 3}, {5, 4}, {5, 5}, {7, 19}, {9, 20}, {9, 23},
                {10, 11}, {11, 3}, {11, 23}, {12, 23}}},
        {2018,
            {{1, 1}, {1, 8}, {2, 11}, {3, 21}, {4, 29}, {5, 3}, {5, 4}, {5, 5}, {7, 16}, {9, 17}, {9, 23},
                {10, 8}, {11, 3}, {11, 23}, {12, 23}}},
        // The enthronement: no Emperor's birthday, the ten days in May, 22 October.
        {2019,
            {{1, 1}, {1, 14}, {2, 11}, {3, 21}, {4, 29}, {4, 30}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5},
                {5, 6}, {7, 15}, {8, 11}, {8, 12}, {9, 16}, {9, 23}, {10, 14}, {10, 22}, {11, 3}, {11, 4},
                {11, 23}}},
        // The Olympic year: 23 February (a Sunday, so the 24th too), the days moved to July and August.
        {2020,
            {{1, 1}, {1, 13}, {2, 11}, {2, 23}, {2, 24}, {3, 20}, {4, 29}, {5, 3}, {5, 4}, {5, 5}, {5, 6},
                {7, 23}, {7, 24}, {8, 10}, {9, 21}, {9, 22}, {11, 3}, {11, 23}}},
        {2021,
            {{1, 1}, {1, 11}, {2, 11}, {2, 23}, {3, 20}, {4, 29}, {5, 3}, {5, 4}, {5, 5}, {7, 22}, {7, 23},
                {8, 8}, {8, 9}, {9, 20}, {9, 23}, {11, 3}, {11, 23}}},
        {2025,
            {{1, 1}, {1, 13}, {2, 11}, {2, 23}, {2, 24}, {3, 20}, {4, 29}, {5, 3}, {5, 4}, {5, 5}, {5, 6},
                {7, 21}, {8, 11}, {9, 15}, {9, 23}, {10, 13}, {11, 3}, {11, 23}, {11, 24}}},
        // 22 September between two holidays.
        {2026,
            {{1, 1}, {1, 12}, {2, 11}, {2, 23}, {3, 20}, {4, 29}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {7, 20},
                {8, 11}, {9, 21}, {9, 22}, {9, 23}, {10, 12}, {11, 3}, {11, 23}}},
        // The vernal equinox on a Sunday.
        {2027,
            {{1, 1}, {1, 11}, {2, 11}, {2, 23}, {3, 21}, {3, 22}, {4, 29}, {5, 3}, {5, 4}, {5, 5}, {7, 19},
                {8, 11}, {9, 20}, {9, 23}, {10, 11}, {11, 3}, {11, 23}}},
    };
    for (const auto& c : cases) {
        HolidayList expected;
        for (const auto& [m, d] : c.days)
            expected << HolidayText(c.year, m, d);
        EXPECT_EQ(BuiltInHolidaysOfYear(c.year), expected) << c.year;
    }
    // The equinox days of years whose published day the formula must meet.
    EXPECT_EQ(VernalEquinoxDay(2023), 21);
    EXPECT_EQ(AutumnalEquinoxDay(2024), 22);
    EXPECT_EQ(AutumnalEquinoxDay(2012), 22);
    // Every calendar year has its days, and nothing outside the calendar's years.
    const HolidayList all = BuiltInHolidays();
    for (int year = 2004; year <= QDate::currentDate().year() + 10; ++year)
        EXPECT_TRUE(IsHoliday(all, year, 1, 1)) << year;
    EXPECT_FALSE(IsHoliday(all, QDate::currentDate().year() + 11, 1, 1));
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
