/*
 * Turns the search sheet into the record a search runs with. Build asks ListsAll whether the
 * folders are limited, passes the database's folder rows through FolderMatches, and adds the dates
 * from DateRange when the range switch is on.
 */
#include "browser/launch/similartargets.h"

#include "store/db/dbdatabase.h"

namespace {

// A field of the date page as a decimal number; 0 when it holds none.
int Field(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

bool CSimilarTargets::ListsAll(const SimilarSearchSheet& sheet)
{
    return sheet.folderText.isEmpty() && sheet.subfolders && !sheet.colour;
}

bool CSimilarTargets::FolderMatches(const FolderData& row, const SimilarSearchSheet& sheet)
{
    const QString searched = sheet.folderText + u'/';
    // The root's empty path becomes "/", which is also what an empty folder text gives, so without
    // sub-folders that text matches the root alone.
    const QString text = row.Path.isEmpty() ? QStringLiteral("/") : u'/' + row.Path + u'/';
    // The colour sits in bits 4 to 7 of the flags: index 3 is compared as 48, or 0x30.
    if (sheet.colour && int(row.ExtFlag & 0xF0) != sheet.colourIndex * 16)
        return false;
    if (!sheet.subfolders && text != searched)
        return false;
    if (!sheet.folderText.isEmpty() && !text.startsWith(searched))
        return false;
    return true;
}

// The day of the page; a day past the end of its month (2005-04-31, which the
// page lets through) is that month's last day rather than no date at all.
static QDate PageDate(int year, int month, int day)
{
    // A month such as 13 makes the first day invalid, and the invalid date is passed on.
    const QDate first(year, month, 1);
    if (!first.isValid())
        return QDate(year, month, day);
    return QDate(year, month, qMin(day, first.daysInMonth()));
}

void CSimilarTargets::DateRange(const SimilarSearchSheet& sheet, QDateTime* from, QDateTime* to)
{
    // The day alone decides: empty or 0 opens this end, whatever year and month hold.
    const int fromDay = Field(sheet.fromDay);
    const QDate start
        = fromDay == 0 ? QDate(100, 1, 1) : PageDate(Field(sheet.fromYear), Field(sheet.fromMonth), fromDay);
    const int toDay = Field(sheet.toDay);
    const QDate end
        = toDay == 0 ? QDate(9999, 12, 31) : PageDate(Field(sheet.toYear), Field(sheet.toMonth), toDay);
    if (from)
        *from = QDateTime(start, QTime(0, 0, 0));
    if (to)
        *to = QDateTime(end, QTime(23, 59, 59));
}

bool CSimilarTargets::Build(CdbDatabase& db, const SimilarSearchSheet& sheet, SearchTargetData& target)
{
    target = SearchTargetData();
    target.scope = sheet.scope;
    const bool all = ListsAll(sheet);
    if (!all)
        target.flags |= SearchTargetData::FlagFolders;
    const bool read = db.ForEachFolder([&](const FolderData& row) {
        if (all || FolderMatches(row, sheet))
            target.folderNos << quint32(row.FolderNo);
        return true;
    });
    // The target is already reset and may be partly filled here, so it must not be used after
    // false.
    if (!read)
        return false;
    if (sheet.dateRange) {
        target.flags |= SearchTargetData::FlagDateRange;
        DateRange(sheet, &target.from, &target.to);
    }
    return true;
}
