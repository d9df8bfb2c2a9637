#include "print/holidays/japaneseholidays.h"

#include <algorithm>

namespace {

// The n-th Monday of a month.
QDate NthMonday(int year, int month, int n)
{
    const QDate first(year, month, 1);
    const int toMonday = (8 - first.dayOfWeek()) % 7; // Qt: Monday 1 … Sunday 7
    return first.addDays(toMonday + 7 * (n - 1));
}

} // namespace

int LastCalendarYear()
{
    return QDate::currentDate().year() + 10;
}

// The usual approximation of the equinoxes, exact for the published days of
// 1980 to 2099.
int VernalEquinoxDay(int year)
{
    const int n = year - 1980;
    return int(20.8431 + 0.242194 * n) - n / 4;
}

int AutumnalEquinoxDay(int year)
{
    const int n = year - 1980;
    return int(23.2488 + 0.242194 * n) - n / 4;
}

QList<QDate> JapaneseHolidays(int year)
{
    if (year < 2019 || year > 2099)
        return {};
    // The national holidays proper; the days the Olympic Games moved in 2020
    // and 2021 and the enthronement days of 2019 included.
    QList<QDate> days{QDate(year, 1, 1), NthMonday(year, 1, 2), QDate(year, 2, 11),
        QDate(year, 3, VernalEquinoxDay(year)), QDate(year, 4, 29), QDate(year, 5, 3), QDate(year, 5, 4),
        QDate(year, 5, 5), QDate(year, 9, AutumnalEquinoxDay(year)), NthMonday(year, 9, 3),
        QDate(year, 11, 3), QDate(year, 11, 23)};
    if (year >= 2020)
        days << QDate(year, 2, 23); // the Emperor's birthday; none in 2019
    if (year == 2019)
        days << QDate(2019, 5, 1) << QDate(2019, 10, 22);
    if (year == 2020)
        days << QDate(2020, 7, 23) << QDate(2020, 7, 24) << QDate(2020, 8, 10);
    else if (year == 2021)
        days << QDate(2021, 7, 22) << QDate(2021, 7, 23) << QDate(2021, 8, 8);
    else
        days << NthMonday(year, 7, 3) << QDate(year, 8, 11) << NthMonday(year, 10, 2);
    std::sort(days.begin(), days.end());

    QList<QDate> all = days;
    // A day between two holidays is a holiday itself (4 May before 2007 and
    // 22 September in some years); the rule counts the holidays proper only.
    for (int i = 0; i + 1 < days.size(); ++i)
        if (days[i].daysTo(days[i + 1]) == 2)
            all << days[i].addDays(1);
    // A holiday on a Sunday moves the rest to the next day that is no holiday.
    for (const QDate& d : days) {
        if (d.dayOfWeek() != Qt::Sunday)
            continue;
        QDate next = d.addDays(1);
        while (all.contains(next))
            next = next.addDays(1);
        all << next;
    }
    std::sort(all.begin(), all.end());
    return all;
}
