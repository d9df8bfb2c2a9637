#pragma once
// One shooting date and time for many items: the rows take it under one
// transaction, and each item's EXIF side file follows once the rows are kept.
#include "browser/operations/itemchanges.h"

namespace itemops {

inline const QString kShotDatesCaption = QStringLiteral("撮影日時の一括設定");

// What the date change needs of the album besides its database.
struct ShotDateAccess {
    CdbDatabase& db;
    // Whether the items of the folder take a date now: an album folder that
    // can be reached, or a folder of a registered removable album (the date
    // lives in the album: the medium need not be there).
    std::function<bool(qint32 folderNo)> datable;
    // Writes the item's date into its EXIF side file, where it has one.
    std::function<void(const ItemData&)> writeExifDate;
};

// The current album's.
ShotDateAccess CurrentShotDateAccess();

// changed: the rows that took the date, as stored. Items whose folder takes no
// date are passed over; an item whose row cannot be written is in failed and
// keeps its date. When the batch's rows are lost (its commit fails) no item
// keeps the new date: all are in failed, the side files are not touched, and a
// message says so.
ItemChanges SetShootingDates(
    const ShotDateAccess& album, const std::vector<ItemData>& items, const COleDateTime& date);

} // namespace itemops
