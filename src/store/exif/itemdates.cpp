/*
 * Works out which date an item gets, to whole seconds. One path takes the modification time of the
 * item's file and falls back to the present moment. The other finds the album's database path,
 * loads the item's side file into a document, takes the shooting date text from it and parses that
 * by position. Its steps report failure by returning false, so choosing a substitute date is left
 * to the caller.
 */
#include "store/exif/itemdates.h"

#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/mbstring.h"
#include "store/system/userfolders.h"

#include <cmath>

COleDateTime GetNowSeconds()
{
    // The clock is read once, so all six parts belong to the same moment even when a minute or a
    // day is just ending.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    return COleDateTime(
        now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond());
}

COleDateTime GetItemFileDate(qint32 itemNo)
{
    ItemData item;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(itemNo, &item, &folder, false))
        return GetNowSeconds();
    // The modification time comes from the file's attributes, which can be read
    // even while another program holds the file open or its contents are not
    // readable to us: no copy of the file is needed.
    COleDateTime written;
    if (!IsItemFileNameSafe(item) || !GetFileWriteTime(ItemFilePath(folder, item), &written)
        || !written.IsValid())
        return GetNowSeconds();
    return COleDateTime(written.GetYear(), written.GetMonth(), written.GetDay(), written.GetHour(),
        written.GetMinute(), written.GetSecond());
}

bool ParseExifDateText(const QString& text, COleDateTime* date)
{
    // (start, length) of year, month, day, hour, minute, second.
    static constexpr int kFields[6][2] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}};
    int parts[6] = {};
    for (int i = 0; i < 6; ++i) {
        const QString field = text.mid(kFields[i][0], kFields[i][1]);
        float value = 0;
        if (!ParseDecimalFloat(field, &value))
            return false;
        parts[i] = int(std::trunc(value));
    }
    // "2005:01:09" alone gives 2005, 1, 9, 0, 0, 0, which is midnight; "2005" alone gives month 0
    // and is refused here, before *date is touched.
    const COleDateTime parsed(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    if (!parsed.IsValid())
        return false;
    *date = parsed;
    return true;
}

bool ReadExifDateTime(ItemData item, COleDateTime& date, const FolderData* node)
{
    QString dbPath;
    if (node) {
        const int kind = AlbumKindOfNode(node->Kind);
        // Kind 0 skips the lookup and ends in false; a given node never falls back to the current
        // album.
        const DesktopEntry* entry = kind ? g_DesktopManager.GetDesktopEntry(kind, node->DesktopNo) : nullptr;
        if (!entry)
            return false;
        dbPath = entry->Path;
    } else {
        dbPath = CurrentAlbumDbPath();
    }
    return ReadExifDateTimeAt(dbPath, item.ItemNo, date);
}

bool ReadExifDateTimeAt(const QString& dbPath, qint32 itemNo, COleDateTime& date)
{
    const QString sideFile = ExifSideFilePath(dbPath, itemNo);
    if (sideFile.isEmpty())
        return false;
    ExifXmlDocument doc;
    if (doc.ReadExifXML(sideFile) != 0)
        return false;
    return ExifDateTimeOf(doc, date);
}

bool ExifDateTimeOf(const ExifXmlDocument& doc, COleDateTime& date)
{
    QString text;
    // Reading the text as stored makes a document still in memory give the same date as its
    // written side file would.
    if (doc.GetStoredExifData(kExifTagDateTimeOriginal, &text, kExifTextBuffer) != 0 || text.isEmpty())
        return false;
    return ParseExifDateText(text, &date);
}
