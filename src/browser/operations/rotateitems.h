#pragma once
// Turning pictures and videos by a quarter or a half turn. The file itself is
// turned, and everything that depends on the picture follows it: the first
// version is kept before the file is first rewritten, the EXIF side file gets the
// new size, the similarity features and the blur analysis are dropped to be made
// again, and the stored thumbnail is turned (or made again when annotations are
// drawn into it).
//
// A failure on one item never touches that item's file or row: a picture is
// saved through a temporary file renamed over it, and its row is written only
// once the turned file is in place; a video keeps its file until its turned copy
// is complete.
#include "browser/operations/itemchanges.h"

#include <functional>

namespace itemops {

inline const QString kRotateCaption = QStringLiteral("回転");

struct RotateOptions {
    // Told before each picture or video, with its row; false ends the run there
    // (the user cancelled).
    std::function<bool(const ItemData& item)> beforeItem;
    // Turns a video item's file and writes its row in the database (new title
    // and extension into item): 1 done, 2 cancelled (ends the run), 0 failed or
    // refused, after telling the user. Without it videos are passed over.
    std::function<int(CdbDatabase& db, const QString& path, ItemData& item, int angle)> turnVideo;
};

// Turns the items by 90, 180 or 270 degrees clockwise; other angles do nothing
// (stopped). Items that are neither pictures nor videos, and numbers without a
// row, are passed over. changed and pictureChanged: the items turned, their rows
// as stored now. A missing or write-protected file and a save that fails are
// told and listed in failed, and the run goes on; a picture the imaging layer
// cannot read is passed over without a word (failed). A folder that cannot be
// reached ends the run (stopped when nothing was turned before).
ItemChanges RotateItems(
    const AlbumAccess& album, const QList<qint32>& itemNos, int angle, const RotateOptions& options);

} // namespace itemops
