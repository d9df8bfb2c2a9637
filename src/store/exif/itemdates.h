#pragma once
// The date of an item: its shooting date from the EXIF side file, else the
// date of its file, and the present moment for records that need one. All in
// local time with whole seconds.
#include "platform/datetime/oledatetime.h"
#include "store/records/records.h"

// The current local date-time without fractions of a second.
COleDateTime GetNowSeconds();

// The last-modification time of the item's file (folder + Title + "." + Ext) in
// the current album, in local time; GetNowSeconds when the item, its folder or
// its file cannot be reached.
COleDateTime GetItemFileDate(qint32 itemNo);

// The shooting date held in the item's EXIF side file. The album is the one of
// the node (its Kind and DesktopNo; a folder kind names its album) or, with no
// node, the current album. true and the date when the side file holds a valid
// one; false, with the date left as it was, for a node outside a registered
// album, a missing side file, a missing or empty date, a date with blanks or
// letters, or an impossible date.
bool ReadExifDateTime(ItemData item, COleDateTime& date, const FolderData* node);

// ReadExifDateTime for the album whose database is at dbPath.
bool ReadExifDateTimeAt(const QString& dbPath, qint32 itemNo, COleDateTime& date);

class ExifXmlDocument;
// The shooting date a side file of this document gives, as ReadExifDateTime
// reads it from the written file.
bool ExifDateTimeOf(const ExifXmlDocument& doc, COleDateTime& date);

// The date fields of an EXIF date text, "YYYY:MM:DD HH:MM:SS" cut by position
// (the separators are not examined; a field beyond a shorter text reads as 0).
// false when a field is not a number or the fields form no valid date-time.
bool ParseExifDateText(const QString& text, COleDateTime* date);
