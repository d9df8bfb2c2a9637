/*
 * Turns typed date fields into numbers, checks them and builds the date. The check and the
 * conversion both read through ReadDateField, so a date is stored with the same numbers that were
 * checked.
 */
#include "browser/dialogs/shotdatecheck.h"

#include "platform/datetime/oledatetime.h"

#include <QDate>
#include <limits>

// "12a" gives 12, "-5" gives -5 and "x" gives 0.
int ReadDateField(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        // Larger than any field can be: the check refuses it all the same.
        value = std::min<qint64>(value * 10 + (c - u'0'), std::numeric_limits<int>::max());
    }
    return int(negative ? -value : value);
}

ShotDateCheck CheckShotDateFields(const QString& year, const QString& month, const QString& day,
    const QString& hour, const QString& minute, const QString& second)
{
    const int y = ReadDateField(year), mo = ReadDateField(month), d = ReadDateField(day);
    // An empty date field reads as 0 and fails here.
    if (y < 100 || y > 9999 || !QDate::isValid(y, mo, d))
        return SDC_BAD_DATE;
    // Empty time fields read as 0 and pass, so a date alone means midnight.
    const int h = ReadDateField(hour), mi = ReadDateField(minute), s = ReadDateField(second);
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return SDC_BAD_TIME;
    return SDC_OK;
}

// Does no check of its own; call CheckShotDateFields first.
COleDateTime ShotDateOf(const QString& year, const QString& month, const QString& day, const QString& hour,
    const QString& minute, const QString& second)
{
    return COleDateTime(ReadDateField(year), ReadDateField(month), ReadDateField(day), ReadDateField(hour),
        ReadDateField(minute), ReadDateField(second));
}
