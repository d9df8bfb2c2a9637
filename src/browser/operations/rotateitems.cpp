#include "browser/operations/rotateitems.h"

#include "browser/operations/firstversion.h"
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/fs/writeprotected.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifupdate.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"

#include <QFileInfo>

namespace {

enum class Outcome { Turned, Passed, Stop };

// Format ids of JPEG files that carry EXIF data.
bool IsExifJpegFormat(short format)
{
    return format == 98 || format == 101;
}

bool IsJpegExtension(const QString& ext)
{
    return ext.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

struct RotateRun {
    const AlbumAccess& album;
    const itemops::RotateOptions& options;
    const int angle;
    ItemChanges& out;

    void Tell(const QString& text, const QString& caption = itemops::kRotateCaption)
    {
        out.messages.push_back({text, caption, MB_OK});
    }

    Outcome Rotate(ItemData& item, const QString& folder)
    {
        const bool picture = item.ItemType == IT_PICTURE;
        const QString name = ItemFileName(item);
        const QString path = ItemFilePath(folder, item);
        if (path.isEmpty()) {
            Tell(UnsafeItemFileNameText(item));
            return Outcome::Passed;
        }
        if (!QFileInfo::exists(path)) {
            Tell(QStringLiteral("ファイル %1 を発見できませんでした。").arg(name));
            return Outcome::Passed;
        }
        if (IsWriteProtected(path)) {
            Tell(QStringLiteral("ファイル %1 は書込み禁止になっていますので、回転できません。").arg(name));
            return Outcome::Passed;
        }

        QString turned = path;
        if (picture) {
            if (!RotatePicture(item, path))
                return Outcome::Passed;
        } else {
            if (!options.turnVideo)
                return Outcome::Passed;
            // The video turn tells the user itself, and writes the item's row
            // (its new title and extension) once the turned copy is complete.
            const int result = options.turnVideo(album.db, path, item, angle);
            if (result == 2)
                return Outcome::Stop;
            if (result != 1)
                return Outcome::Passed;
            turned = ItemFilePath(folder, item);
        }
        TurnThumbnail(item, turned);
        return Outcome::Turned;
    }

    // The picture's file turned in place; false when it was not turned (the
    // file and the row are then as they were).
    bool RotatePicture(ItemData& item, const QString& path)
    {
        CLeadEx image;
        // A picture the imaging layer cannot read is left as it is, without a word.
        if (image.LoadImageGuarded(path, 0, 1, 1, 1) != 0)
            return false;
        const short loadedFormat = image.LoadedFormat();
        short format = 0, bits = 0, quality = 0;
        quint8 keep = 1;
        CLeadEx info;
        GetStorageFormat(&info, path, &format, &bits, &quality, nullptr, &keep, 1);
        if (image.Rotate(angle * 100, IMG_ROTATE_GROW, 0xFFFFFF) != 0)
            return false;

        // The first version is kept before the file is first written; without
        // it the file is not touched.
        if (WantsFirstVersion(item.ItemNo) && !StoreFirstVersion(item.ItemNo, path, item.Ext, false)) {
            Tell(QStringLiteral("異常な処理が行われました。この画像は画像効果処理を行うことができません。"),
                QString());
            return false;
        }

        const bool exifJpeg = IsExifJpegFormat(loadedFormat) && IsJpegExtension(item.Ext);
        if (exifJpeg)
            CopyImageComments(&image, path);
        if (image.SaveImageFixTiff(path, format, bits, quality, 0) != 0) {
            Tell(QStringLiteral("ファイル %1.%2 を回転できませんでした。").arg(item.Title, item.Ext));
            return false;
        }
        // The turned picture no longer lies in its first version as recorded.
        ForgetFirstVersionPlace(item.ItemNo);
        if (exifJpeg)
            (void)UpdateItemExifXml(g_DesktopManager, 0, 0, &image, path, item.ItemNo);

        // The similarity features describe the unturned picture.
        const QString featureFile = FeatureFilePath(CurrentAlbumDbPath(), item.ItemNo);
        if (!featureFile.isEmpty() && QFileInfo(FeatureFolderOf(CurrentAlbumDbPath())).isDir())
            (void)DeleteFileForce(featureFile);

        // The blur analysis is made again on the turned picture. The file is
        // turned either way: a row that keeps its old values has them measured
        // on the unturned picture, which the next analysis replaces.
        ItemData blur = item;
        blur.TebureLen = -1.0f;
        blur.TebureAngle = -1.0f;
        blur.PinbokeRadius = -1.0f;
        if (album.db.UpdateItem(CdbDatabase::UPD_BLUR, blur))
            item = blur;
        return true;
    }

    // The stored thumbnail follows the turned file.
    void TurnThumbnail(const ItemData& item, const QString& path)
    {
        CdbDatabase& db = album.db;
        if (item.ItemType == IT_PICTURE) {
            ItemAnnotations annotations;
            annotations.ItemNo = item.ItemNo;
            if (db.GetAnnotations(annotations) && !annotations.Lines.isEmpty()) {
                // Annotations are drawn into the thumbnail at their places on the
                // turned picture: the thumbnail is made again from the file.
                (void)db.DeleteThumbnail(item.ItemNo); // replaced just below
                ThumbData made;
                made.ItemNo = item.ItemNo;
                if (MakeItemThumbnail(2, &made, item, path, 0.0, false))
                    g_DesktopManager.StoreThumbnail(&db, made);
                return;
            }
        }

        ThumbData thumb;
        thumb.ItemNo = item.ItemNo;
        bool found = false;
        if (!db.GetThumbnail(thumb, found) || !found || thumb.ThumbData.isEmpty())
            return;
        CLeadEx small;
        if (small.LoadImageFromMemoryGuarded(thumb.ThumbData, 0, 1, 1, qint32(thumb.ThumbData.size())) != 0
            || small.Rotate(angle * 100, IMG_ROTATE_GROW, 0xFFFFFF) != 0)
            return;
        QByteArray png;
        qint32 size = 0;
        if (small.SaveImageToMemoryFixTiff(&png, kThumbFormatPng, 8, 0, &size) != 0 || png.isEmpty())
            return;
        if (size > 0 && size < png.size())
            png.truncate(size);
        (void)FileTimeToSeconds(path, &thumb.ThumbDateTime); // the row's old date stays when unreadable
        thumb.ThumbSizeX = qint32(small.PictureWidth());
        thumb.ThumbSizeY = qint32(small.PictureHeight());
        thumb.ThumbData = png;
        (void)db.UpdateThumbnail(thumb, 0xE); // a thumbnail left unturned is made again when stale
    }
};

} // namespace

namespace itemops {

ItemChanges RotateItems(
    const AlbumAccess& album, const QList<qint32>& itemNos, int angle, const RotateOptions& options)
{
    ItemChanges out;
    if (angle != 90 && angle != 180 && angle != 270) {
        out.stopped = true;
        return out;
    }
    RotateRun run{album, options, angle, out};
    bool ended = false;
    for (const qint32 no : itemNos) {
        ItemData item;
        item.ItemNo = no;
        if (!album.db.GetItem(item) || (item.ItemType != IT_PICTURE && item.ItemType != IT_VIDEO))
            continue;
        QString folder;
        if ((options.beforeItem && !options.beforeItem(item)) || !album.folderDir(item.FolderNo, &folder)) {
            ended = true;
            break;
        }
        const Outcome outcome = run.Rotate(item, folder);
        if (outcome == Outcome::Stop) {
            ended = true;
            break;
        }
        if (outcome == Outcome::Passed) {
            out.failed.append(no);
            continue;
        }
        // The row as stored now: the video's new name, the blur analysis to make.
        ItemData stored;
        stored.ItemNo = no;
        out.changed.push_back(album.db.GetItem(stored) ? stored : item);
        out.pictureChanged.append(no);
    }
    out.stopped = ended && out.changed.empty();
    return out;
}

} // namespace itemops
