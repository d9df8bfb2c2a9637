#include "platform/datetime/oledatetime.h"

#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);

// OLE dates before the epoch count the days negative and the time positive:
// -1.25 is 1899-12-29 06:00. Work on the whole-day and fraction parts separately.
void split(double dt, qint64& days, qint64& secondsOfDay)
{
    double whole = std::trunc(dt);
    double frac = std::fabs(dt - whole);
    qint64 secs = qint64(std::llround(frac * 86400.0));
    if (secs >= 86400) {
        secs -= 86400;
        whole += dt < 0 ? -1 : 1;
    }
    days = qint64(whole);
    secondsOfDay = secs;
}

// The parts come straight from the day count and the seconds of the day: a
// stored value names a wall-clock time, and going through a local QDateTime
// for each part costs a time-zone lookup that batches over thousands of items
// felt.
QDate datePart(double dt)
{
    qint64 days = 0, secs = 0;
    split(dt, days, secs);
    return kEpoch.addDays(days);
}

QTime timePart(double dt)
{
    qint64 days = 0, secs = 0;
    split(dt, days, secs);
    return QTime(0, 0).addSecs(int(secs));
}

} // namespace

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const QDateTime& dt)
{
    if (!dt.isValid()) {
        m_status = invalid;
        return;
    }
    const QDateTime local = dt.toLocalTime();
    SetDateTime(local.date().year(), local.date().month(), local.date().day(), local.time().hour(),
        local.time().minute(), local.time().second());
}

COleDateTime COleDateTime::GetCurrentTime()
{
    return COleDateTime(QDateTime::currentDateTime());
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const QDate d(year, month, day);
    if (year < 100 || year > 9999 || !d.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59) {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    const qint64 days = kEpoch.daysTo(d);
    const double frac = (hour * 3600 + minute * 60 + second) / 86400.0;
    m_dt = days >= 0 ? double(days) + frac : double(days) - frac;
    m_status = valid;
    return 0;
}

QDateTime COleDateTime::ToQDateTime() const
{
    if (m_status != valid)
        return {};
    qint64 days = 0, secs = 0;
    split(m_dt, days, secs);
    return QDateTime(kEpoch.addDays(days), QTime(0, 0).addSecs(int(secs)));
}

int COleDateTime::GetYear() const
{
    return IsValid() ? datePart(m_dt).year() : -1;
}
int COleDateTime::GetMonth() const
{
    return IsValid() ? datePart(m_dt).month() : -1;
}
int COleDateTime::GetDay() const
{
    return IsValid() ? datePart(m_dt).day() : -1;
}
int COleDateTime::GetHour() const
{
    return IsValid() ? timePart(m_dt).hour() : -1;
}
int COleDateTime::GetMinute() const
{
    return IsValid() ? timePart(m_dt).minute() : -1;
}
int COleDateTime::GetSecond() const
{
    return IsValid() ? timePart(m_dt).second() : -1;
}

int COleDateTime::GetDayOfWeek() const
{
    return IsValid() ? datePart(m_dt).dayOfWeek() % 7 + 1 : -1;
}

QString COleDateTime::Format(const QString& qtFormat) const
{
    return IsValid() ? ToQDateTime().toString(qtFormat) : QString();
}
