#pragma once
// Keeping EXIF data with a picture that the program rewrites (rotation,
// corrections, effects, the viewer's save, an export): the source file's EXIF
// fields go to the control that saves, with the date and time of change set to
// now, and the item's EXIF side file follows the saved file and changed dates.
#include "store/records/records.h"

#include <QString>

class CDesktopManager;
class CLeadEx;

// The highest comment number handed over.
inline constexpr short kLastImageComment = 177;

// Sets the saving control's comments 0 to 177 to those of the source file (a
// comment the file lacks is cleared) and comment 2, the date and time of
// change, to the current local time in the EXIF date form.
void CopyImageComments(CLeadEx* target, const QString& sourcePath);

// After a save: the item's side file in the album of kind and number that holds
// the item (0, 0: the current album) gets the saved file's size (tag 2), width
// and height (47, 48) from a file-information read of the control, and its date
// and time of change (8). Nothing happens when the side file is missing or
// unreadable. true when the side file was rewritten.
bool UpdateItemExifXml(CDesktopManager& manager, int albumKind, int albumNo, CLeadEx* control,
    const QString& savedPath, qint32 itemNo);

// Writes the item's ItemDateTime as the shooting date (tag 18) into its side file
// in the album of kind and number (0, 0: the current album). Nothing happens
// without a side folder or a readable side file. true when it was rewritten.
bool SetItemExifDate(CDesktopManager& manager, int albumKind, int albumNo, const ItemData& item);
