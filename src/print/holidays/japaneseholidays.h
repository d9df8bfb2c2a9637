#pragma once
// The Japanese national holidays of a year as the law has them from 2019 on:
// the fixed days, the Mondays, the two equinox days, the one-off days of 2019,
// 2020 and 2021, a substitute holiday after a holiday falling on a Sunday and a
// citizens' holiday on a day between two holidays.
#include <QDate>
#include <QList>

// The first and the last year a calendar can be printed for: 2004, and ten
// years past the clock's year.
constexpr int kFirstCalendarYear = 2004;
int LastCalendarYear();

// The holidays of a year from 2019 to 2099 in date order; empty outside that range.
QList<QDate> JapaneseHolidays(int year);

// The day of the vernal (March) and autumnal (September) equinox for 1980 to 2099.
int VernalEquinoxDay(int year);
int AutumnalEquinoxDay(int year);
