#include "print/holidays/holidaylist.h"

#include "platform/ui/messagebox.h"
#include "print/holidays/japaneseholidays.h"
#include "store/files/csvfile.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kLoadFailed = QStringLiteral("休日情報を取得することができませんでした。");
const QString kSaveFailed = QStringLiteral("休日情報を保存することができませんでした。");

// The holidays whose date moves, by year from 2004 to 2018: the January date,
// the March date, the July date, the two September dates and the October date.
// Later years come from the rules of the holidays.
constexpr int kTableYears = 15;
constexpr int kMoving[kTableYears][6] = {
    {12, 20, 19, 20, 23, 11}, // 2004
    {10, 20, 18, 19, 23, 10}, {9, 21, 17, 18, 23, 9}, {8, 21, 16, 17, 23, 8}, {14, 20, 21, 15, 23, 13},
    {12, 20, 20, 21, 23, 12}, {11, 21, 19, 20, 23, 11}, // 2010
    {10, 21, 18, 19, 23, 10}, {9, 20, 16, 17, 22, 8}, {14, 20, 15, 16, 23, 14}, {13, 21, 21, 15, 23, 13},
    {12, 21, 20, 21, 23, 12}, {11, 20, 18, 19, 22, 10}, {9, 20, 17, 18, 23, 9},
    {8, 21, 16, 17, 23, 8}, // 2018
};

bool ParseNumber(const QString& field, int* value)
{
    bool ok = false;
    const int v = field.trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}

bool EnsureHolidayFolder()
{
    const QString folder = g_UserDataDir + QStringLiteral("PrintHoliday");
    return QFileInfo(folder).isDir() || QDir().mkpath(folder);
}

} // namespace

QString HolidayCsvPath()
{
    return g_UserDataDir + QStringLiteral("PrintHoliday/oqf_holiday.csv");
}

QString DefaultHolidayCsvPath()
{
    return g_ProgramDir + QStringLiteral("oqf_holiday.csv");
}

QString HolidayText(int year, int month, int day)
{
    return QStringLiteral("%1%2%3").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2).arg(day, 2);
}

HolidayList BuiltInHolidaysOfYear(int year)
{
    HolidayList list;
    if (year >= kFirstCalendarYear && year < kFirstCalendarYear + kTableYears) {
        const int* m = kMoving[year - kFirstCalendarYear];
        const int dates[15][2] = {{1, 1}, {1, m[0]}, {2, 11}, {3, m[1]}, {4, 29}, {5, 3}, {5, 4}, {5, 5},
            {7, m[2]}, {9, m[3]}, {9, m[4]}, {10, m[5]}, {11, 3}, {11, 23}, {12, 23}};
        for (const auto& d : dates)
            list.append(HolidayText(year, d[0], d[1]));
        return list;
    }
    for (const QDate& d : JapaneseHolidays(year))
        list.append(HolidayText(d.year(), d.month(), d.day()));
    return list;
}

HolidayList BuiltInHolidays()
{
    HolidayList list;
    for (int year = kFirstCalendarYear; year <= LastCalendarYear(); ++year)
        list.append(BuiltInHolidaysOfYear(year));
    return list;
}

namespace {

enum class ReadResult {
    Ok,
    Failed, // cannot be opened or read, or a record of four fields
    BadDate, // a record of a date no calendar has; the rest was read
};

// Appends the file's holidays to the list; on a failure what was read before
// it stays.
ReadResult ReadHolidayFile(const QString& path, HolidayList& list)
{
    CCsvFile csv;
    if (!csv.Open(path, CCsvFile::modeRead))
        return ReadResult::Failed;
    if (csv.CountRecords() < 0 || !csv.Rewind())
        return ReadResult::Failed;
    bool more = true;
    bool first = true;
    bool badDate = false;
    while (more) {
        // One record: its fields until the end of the record.
        QStringList fields;
        bool endOfRecord = false;
        while (!endOfRecord && more) {
            QString field;
            if (!csv.ReadField(field, more, endOfRecord, ',', 256))
                return ReadResult::Failed;
            fields.append(field);
            if (fields.size() > 3)
                return ReadResult::Failed;
        }
        if (first) {
            first = false;
            continue;
        }
        // The text is made from the numbers, so "01" reads as 1; a record without
        // three numeric fields adds nothing. A date no calendar has (2004/13/32)
        // is refused, and the user told once, while the good records are kept.
        int year = 0, month = 0, day = 0;
        if (fields.size() == 3 && ParseNumber(fields[0], &year) && ParseNumber(fields[1], &month)
            && ParseNumber(fields[2], &day)) {
            if (year >= 1 && year <= 9999 && QDate::isValid(year, month, day))
                list.append(HolidayText(year, month, day));
            else
                badDate = true;
        }
    }
    return badDate ? ReadResult::BadDate : ReadResult::Ok;
}

// A user's new file, just copied from the program folder, also gets the
// built-in days of the calendar years the shipped copy does not reach, so that
// a calendar of this year has its holidays from the first use on. This is done
// once, when the file is made; from then on the file is the user's own.
void CompleteNewHolidayFile(QWidget* owner)
{
    HolidayList list;
    if (ReadHolidayFile(HolidayCsvPath(), list) != ReadResult::Ok)
        return;
    QSet<int> years;
    for (const QString& text : std::as_const(list))
        years.insert(text.left(4).toInt());
    bool added = false;
    for (int year = kFirstCalendarYear; year <= LastCalendarYear(); ++year) {
        if (!years.contains(year)) {
            list.append(BuiltInHolidaysOfYear(year));
            added = true;
        }
    }
    // A save that fails says so and keeps the copy as it is.
    if (added)
        (void)SaveHolidayCsv(owner, list, false);
}

} // namespace

bool LoadHolidayCsv(QWidget* owner, HolidayList& list)
{
    const QString path = HolidayCsvPath();
    if (!QFileInfo::exists(path)) {
        if (!EnsureHolidayFolder()) {
            ShowMessage(kLoadFailed);
            return false;
        }
        QFile::remove(path);
        if (!QFile::copy(DefaultHolidayCsvPath(), path)) {
            if (!SaveHolidayCsv(owner, HolidayList(), true))
                return false;
        } else {
            // A copy keeps the shipped file's read-only bit; the user's copy is theirs.
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
            CompleteNewHolidayFile(owner);
        }
    }
    // The list is what the file holds: a year the user emptied stays empty, and
    // a save writes back exactly what was read.
    list.clear();
    if (ReadHolidayFile(path, list) != ReadResult::Ok) {
        ShowMessage(kLoadFailed);
        return false;
    }
    return true;
}

bool SaveHolidayCsv(QWidget* owner, const HolidayList& list, bool fromTable)
{
    (void)owner;
    if (!EnsureHolidayFolder()) {
        ShowMessage(kSaveFailed);
        return false;
    }
    const QString path = HolidayCsvPath();
    if (QFileInfo(path).isDir()) {
        ShowMessage(kSaveFailed);
        return false;
    }
    const HolidayList entries = fromTable ? BuiltInHolidays() : list;
    CCsvFile csv;
    bool ok = csv.Open(path, CCsvFile::modeWrite | CCsvFile::modeCreate);
    ok = ok && csv.WriteField(QStringLiteral("年"), false, ',')
        && csv.WriteField(QStringLiteral("月"), false, ',')
        && csv.WriteField(QStringLiteral("日"), true, ',');
    for (const QString& text : entries) {
        if (!ok)
            break;
        const QString year = text.mid(0, 4).trimmed();
        const QString month = text.mid(4, 2).trimmed();
        const QString day = text.mid(6, 2).trimmed();
        ok = csv.WriteField(year, false, ',') && csv.WriteField(month, false, ',')
            && csv.WriteField(day, true, ',');
    }
    // Without a successful Close the fields written are discarded and the old
    // file stays.
    ok = ok && csv.Close();
    if (!ok)
        ShowMessage(kSaveFailed);
    return ok;
}

bool IsHoliday(const HolidayList& list, int year, int month, int day)
{
    for (const QString& text : list) {
        bool y = false, m = false, d = false;
        if (text.mid(0, 4).trimmed().toInt(&y) == year && text.mid(4, 2).trimmed().toInt(&m) == month
            && text.mid(6, 2).trimmed().toInt(&d) == day && y && m && d && text.size() == 8)
            return true;
    }
    return false;
}
