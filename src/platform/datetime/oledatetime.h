#pragma once
// A date and time as the album databases store it: an OLE automation date, the
// days since 1899-12-30 00:00 as a double (the fraction is the time of day), with
// a status. Local time throughout; the process runs in JST.
#include <QDateTime>

class COleDateTime
{
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // The zero date (1899-12-30 00:00), valid.
    COleDateTime() = default;
    explicit COleDateTime(double oleDate)
        : m_dt(oleDate)
    {
    }
    // From parts; impossible parts (month 13, 0000-00-00 ...) give an invalid value.
    COleDateTime(int year, int month, int day, int hour, int minute, int second);
    explicit COleDateTime(const QDateTime& dt);

    static COleDateTime GetCurrentTime();

    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    void SetStatus(DateTimeStatus s) { m_status = s; }
    DateTimeStatus GetStatus() const { return m_status; }
    bool IsValid() const { return m_status == valid; }

    double m_dt = 0.0;

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 = Sunday ... 7 = Saturday.
    int GetDayOfWeek() const;

    QDateTime ToQDateTime() const;
    // "%Y/%m/%d %H:%M:%S" style formatting through QDateTime's format strings.
    QString Format(const QString& qtFormat) const;

    bool operator==(const COleDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
    bool operator!=(const COleDateTime& o) const { return !(*this == o); }
    bool operator<(const COleDateTime& o) const { return m_dt < o.m_dt; }
    bool operator>(const COleDateTime& o) const { return m_dt > o.m_dt; }
    bool operator<=(const COleDateTime& o) const { return m_dt <= o.m_dt; }
    bool operator>=(const COleDateTime& o) const { return m_dt >= o.m_dt; }

private:
    DateTimeStatus m_status = valid;
};
