#pragma once
// The conversion of an item's picture file into another format, in place: the
// file keeps its name and the item its row; only the picture changes.
#include "browser/operations/itemchanges.h"

namespace itemops {

struct PictureFormat {
    short format = 0;
    // 0 keeps the picture's own depth.
    short bits = 0;
    // 0 is the format's default.
    short quality = 0;
};

// The picture's file is read and saved again in the format, through a
// temporary file: a failed save leaves the file as it was (the item in failed).
// pictureChanged: the item. A file that cannot be read is told ("エラーが発生し
// ました。\nファイル「<path>」は壊れています。<code>") and left; a folder that
// cannot be reached changes nothing (stopped).
ItemChanges ConvertPictureFormat(const AlbumAccess& album, const ItemData& item, const PictureFormat& to);

} // namespace itemops
