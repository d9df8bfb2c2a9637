/*
 * Loads an item's picture and saves it over its own path in another format, with the outcome
 * reported in ItemChanges. A problem before the save sets stopped; a failed save only lists the
 * item in failed, with no message.
 */
#include "browser/operations/convertformat.h"

#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "store/files/itempath.h"

namespace itemops {

ItemChanges ConvertPictureFormat(const AlbumAccess& album, const ItemData& item, const PictureFormat& to)
{
    ItemChanges out;
    QString dir;
    if (!album.folderDir(item.FolderNo, &dir)) {
        out.stopped = true;
        return out;
    }
    const QString path = ItemFilePath(dir, item);
    // An empty path means the row's name is not accepted as a file name in the folder, so nothing
    // is loaded.
    if (path.isEmpty()) {
        out.stopped = true;
        out.failed.append(item.ItemNo);
        out.messages.push_back({UnsafeItemFileNameText(item), QString(), MB_OK});
        return out;
    }
    CLeadEx image;
    const short loaded = image.LoadImageGuarded(path, 0, 1, 1, 1);
    if (loaded != 0) {
        out.stopped = true;
        out.failed.append(item.ItemNo);
        out.messages.push_back(
            {QStringLiteral("エラーが発生しました。\nファイル「%1」は壊れています。%2").arg(path).arg(loaded),
                QString(), MB_OK});
        return out;
    }
    // Saved through a temporary file: a failed save leaves the file as it was.
    if (image.SaveImageFixTiff(path, to.format, to.bits, to.quality, 0) != 0) {
        out.failed.append(item.ItemNo);
        return out;
    }
    // Only the picture is reported as changed, because no row is written here.
    out.pictureChanged.append(item.ItemNo);
    return out;
}

} // namespace itemops
