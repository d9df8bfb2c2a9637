#pragma once
// The holidays the calendar page prints in the Sunday colour: texts of the year in
// four digits and the month and day each in two characters, a blank before a
// single digit ("2004 1 1", "20041123"). They come from the per-user file
// "PrintHoliday/oqf_holiday.csv", made on first use from the program folder's
// copy, or from the built-in holidays: a table of 2004 to 2018 and the rules of
// the holidays for later years. Once the file exists, the list is what it holds.
#include <QString>
#include <QStringList>

class QWidget;

using HolidayList = QStringList;

// The per-user holiday file and the copy shipped in the program folder.
QString HolidayCsvPath();
QString DefaultHolidayCsvPath();

// The built-in holidays of every calendar year (2004 to ten years past the
// clock's year), in date order.
HolidayList BuiltInHolidays();
// The built-in holidays of one year: the table's 15 for 2004 to 2018, the days
// of the rules later.
HolidayList BuiltInHolidaysOfYear(int year);

// The text of a date, as the list holds it.
QString HolidayText(int year, int month, int day);

// Fills the list from the file, creating the file first when it is missing. A
// file that cannot be read shows "休日情報を取得することができませんでした。";
// what was read before a bad record stays in the list. A record of a date that
// does not exist is left out with the same message, the rest read. False on
// any failure.
bool LoadHolidayCsv(QWidget* owner, HolidayList& list);

// Writes the file from the built-in table or from the list. The file is replaced
// only once every record is written; a failure keeps the old file and shows
// "休日情報を保存することができませんでした。".
bool SaveHolidayCsv(QWidget* owner, const HolidayList& list, bool fromTable);

// Whether the list names that date.
bool IsHoliday(const HolidayList& list, int year, int month, int day);
