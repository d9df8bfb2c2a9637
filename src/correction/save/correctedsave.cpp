#include "correction/save/correctedsave.h"

#include "browser/operations/firstversion.h"
#include "browser/operations/itemthumbnails.h"
#include "correction/save/drivetext.h"
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/fs/writeprotected.h"
#include "platform/imaging/leadex.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifupdate.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/systeminfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

CorrectionWording CorrectionWording::Retouch()
{
    return {QStringLiteral("修整"),
        QStringLiteral(" 書き込み禁止になっていますので、修整を行うことができません。"),
        QStringLiteral(" ドライブの空き容量が十分でない為、修整処理を中止します。"),
        QStringLiteral("修整を行うことができませんでした。")};
}

CorrectionWording CorrectionWording::Effects()
{
    return {QStringLiteral("特殊効果"),
        QStringLiteral(" 書き込み禁止になっていますので、特殊効果を行うことができませんでした。"),
        QStringLiteral(" ドライブの空き容量が十分でない為、特殊効果処理を中止します。"),
        QStringLiteral("この画像は特殊効果を行うことができませんでした。")};
}

CorrectionWording CorrectionWording::Manual()
{
    return {QStringLiteral("手動修整"),
        QStringLiteral(" 書き込み禁止になっていますので、手動修整を行うことができませんでした。"),
        QStringLiteral(" ドライブの空き容量が十分でない為、手動修整処理を中止します。"),
        QStringLiteral("この画像は手動修整を行うことができませんでした。")};
}

bool IsExifJpegFormat(short format)
{
    return format == 96 || format == 97 || format == 98 || format == 101;
}

bool IsJpegExtension(const QString& ext)
{
    return ext.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

bool RemakeItemThumbnail(qint32 itemNo, const CLeadEx* written)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    if (!written || written->PictureHandle() == 0) {
        const ItemChanges made = itemops::RemakeThumbnails(CurrentAlbumAccess(false), {itemNo});
        return made.pictureChanged.contains(itemNo);
    }
    ItemData item;
    item.ItemNo = itemNo;
    if (!db.GetItem(item))
        return false;
    // A control of its own: the maker reduces the picture it works on.
    CLeadEx work;
    work.SetPictureHandle(written->PictureHandle());
    ThumbData thumb;
    thumb.ItemNo = itemNo;
    if (!MakeItemThumbnail(2, &thumb, item, QString(), 0.0, false, &db, &work) || thumb.ItemNo != itemNo)
        return false;
    return db.GuardedTrans([&] { return db.DeleteThumbnail(itemNo) && db.AddThumbnail(thumb); });
}

namespace {

// Copies a side file over the target through a temporary file beside it.
bool CopyReplacing(const QString& source, const QString& target)
{
    const QString temp = target + QStringLiteral(".part");
    (void)QFile::remove(temp); // a leftover of an earlier attempt
    if (!QFile::copy(source, temp))
        return false;
    // std::rename replaces in one step; QFile::rename would refuse.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    (void)QFile::remove(temp);
    return false;
}

// Both paths lie on one file system, so their free space is one.
bool SameDrive(const QString& a, const QString& b)
{
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
        && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

class Save
{
public:
    Save(CLeadEx* picture, qint32 itemNo, const SaveAsRequest& request, const CorrectionWording& wording,
        const std::function<bool(CLeadEx*)>& prepare)
        : m_picture(picture)
        , m_itemNo(itemNo)
        , m_request(request)
        , m_wording(wording)
        , m_prepare(prepare)
    {
    }

    SaveOutcome Run()
    {
        const bool saveAs = m_request.m_bSaveAsNew != 0;
        CdbDatabase& db = g_DesktopManager.m_db;
        if (!m_picture)
            return Fail();

        // 1. The source item and its file.
        ItemData item;
        QString folder;
        if (!g_DesktopManager.GetItemFolder(m_itemNo, &item, &folder, false)) {
            // The row is read before its file is looked for: one whose name
            // would leave its folder is named, not merely failed.
            return item.ItemNo == m_itemNo && !IsItemFileNameSafe(item) ? Unsafe(item) : Fail();
        }
        // A row whose name would leave the folder names no file of the album:
        // nothing is read, kept or written for it.
        const QString source = ItemFilePath(folder, item);
        if (source.isEmpty())
            return Unsafe(item);
        if (!QFileInfo(source).isFile())
            return Fail();
        const ItemData sourceItem = item;

        // 2. In save-as mode the record is the new item's; the file read stays the
        // source's.
        if (saveAs) {
            if (m_request.m_nSaveAsNewItemNo == 0)
                return Fail();
            item = ItemData();
            item.ItemNo = m_request.m_nSaveAsNewItemNo;
            if (!db.GetItem(item))
                return Fail();
        }
        // 7 (checked first). The path written, before anything is.
        const QString target = saveAs ? ItemFilePath(folder, item) : source;
        if (target.isEmpty())
            return Unsafe(item);

        // 3. A read-only source is refused before anything is written.
        if (IsWriteProtected(source)) {
            Cleanup();
            m_out.result = SAVE_FAILED;
            m_out.message = QStringLiteral("ファイル ") + ItemFileName(sourceItem) + m_wording.readOnlyTail;
            m_out.caption = m_wording.caption;
            return m_out;
        }

        // 4. Room for the new file (twice the source's size beside it in save-as
        // mode). A first version about to be kept is a second copy of the file
        // beside the album: asked for on its own drive, or added to the
        // picture's when both are one, since the new file is written whole
        // before it replaces the old one.
        const QFileInfo sourceInfo(source);
        const qint64 size = sourceInfo.size();
        if (size < 0)
            return Fail();
        const bool keepFirst = !saveAs && WantsFirstVersion(m_itemNo);
        struct Room {
            QString place;
            quint64 needed;
        };
        std::vector<Room> rooms{{source, quint64(size) * (saveAs ? 2u : 1u)}};
        if (keepFirst) {
            const QString keptPlace = CurrentAlbumDbPath();
            if (SameDrive(keptPlace, source))
                rooms.front().needed += quint64(size);
            else
                rooms.push_back({keptPlace, quint64(size)});
        }
        for (const Room& room : rooms) {
            quint64 free = 0;
            if (GetDriveFreeSpace(room.place, &free) != 0)
                free = 0;
            if (room.needed > free)
                return NoSpace(room.place);
        }

        // 5. The first version, once, before the file is first overwritten.
        if (keepFirst) {
            if (!StoreFirstVersion(m_itemNo, source, sourceItem.Ext, false))
                return Fail();
            m_keptFirst = true;
        }

        if (m_prepare && !m_prepare(m_picture))
            return Fail();

        // 6. The format the album keeps this picture in.
        short format = 0, bits = 0, quality = 0;
        quint8 keep = 1;
        CLeadEx info;
        GetStorageFormat(&info, source, &format, &bits, &quality, nullptr, &keep, 1);
        short fileFormat = 0;
        if (info.Info().ReadFileInfo(source, 0, 0) == 0)
            fileFormat = info.Info().InfoFormat();

        // 8. EXIF fields of the picture's own source file: in save-as mode the
        // target holds no file or the replaced item's, another photo's data.
        const bool exifJpeg = IsExifJpegFormat(fileFormat) && IsJpegExtension(item.Ext);
        if (exifJpeg)
            CopyImageComments(m_picture, source);

        // 9. The write, through a temporary file: a failure leaves the old file.
        if (const short written = m_picture->SaveImageFixTiff(target, format, bits, quality, 0);
            written != 0) {
            // The file stands as it was: a first version kept for this save
            // would only be a second copy of it.
            DropKeptFirstVersion();
            if (written == IMG_ERROR_DISK_FULL)
                return NoSpace(target);
            return Fail();
        }

        const qint32 savedNo = item.ItemNo;
        ItemChanges& changes = m_out.changes;
        if (saveAs)
            changes.inserted.push_back(item);
        else
            changes.pictureChanged.append(savedNo);

        // 10. The item whose file was replaced goes, shown or not: two rows must
        // never name one file.
        if (saveAs && m_request.m_nSaveAsReplacedItemNo != 0
            && m_request.m_nSaveAsReplacedItemNo != savedNo) {
            if (db.DeleteItem(m_request.m_nSaveAsReplacedItemNo)) {
                DeleteItemSideFiles(m_request.m_nSaveAsReplacedItemNo);
                changes.removed.append(m_request.m_nSaveAsReplacedItemNo);
            }
        }

        const QString dbPath = CurrentAlbumDbPath();
        // 16 (taken first). The new item starts from the source's EXIF side file,
        // which step 11 then brings up to date for the written file.
        if (saveAs) {
            const QString from = ExifSideFilePath(dbPath, m_itemNo);
            const QString to = ExifSideFilePath(dbPath, savedNo);
            if (!from.isEmpty() && !to.isEmpty() && QFileInfo(from).isFile()
                && QDir().mkpath(ExifFolderOf(dbPath)))
                (void)CopyReplacing(from, to); // the item stands without it
        }

        // 11. The EXIF side file follows the written file.
        if (exifJpeg)
            (void)UpdateItemExifXml(g_DesktopManager, 0, 0, m_picture, target, savedNo);

        // 12. The similarity features describe the old picture.
        const QString feature = FeatureFilePath(dbPath, savedNo);
        if (!feature.isEmpty() && QFileInfo(FeatureFolderOf(dbPath)).isDir())
            (void)DeleteFileForce(feature);

        // 13. The blur analysis is made again on the new picture.
        item.TebureLen = -1.0f;
        item.TebureAngle = -1.0f;
        item.PinbokeRadius = -1.0f;
        m_out.blurReset = db.UpdateItem(CdbDatabase::UPD_BLUR, item); // the picture is saved either way

        // The stored thumbnail shows the picture as written; an old row stays
        // when no new one can be made, and the listing remakes it by the date.
        (void)RemakeItemThumbnail(savedNo, m_picture);

        m_out.result = SAVE_DONE;
        m_out.savedItemNo = savedNo;
        return m_out;
    }

private:
    // The new item registered for a save-as goes again when its save fails.
    void Cleanup()
    {
        if (m_request.m_bSaveAsNew == 0 || m_request.m_nSaveAsNewItemNo == 0)
            return;
        if (g_DesktopManager.m_db.DeleteItem(m_request.m_nSaveAsNewItemNo))
            m_out.changes.removed.append(m_request.m_nSaveAsNewItemNo);
    }

    SaveOutcome NoSpace(const QString& place)
    {
        Cleanup();
        m_out.result = SAVE_NO_SPACE;
        m_out.message = DriveTextOf(place) + m_wording.freeSpaceTail;
        m_out.caption.clear();
        return m_out;
    }

    void DropKeptFirstVersion()
    {
        QString kept;
        if (m_keptFirst && FindOriginalFile(m_itemNo, &kept))
            (void)DeleteFileForce(kept);
        m_keptFirst = false;
    }

    // The item is named, under the dialog's caption.
    SaveOutcome Unsafe(const ItemData& row)
    {
        Cleanup();
        m_out.result = SAVE_FAILED;
        m_out.message = UnsafeItemFileNameText(row);
        m_out.caption = m_wording.caption;
        return m_out;
    }

    SaveOutcome Fail()
    {
        DropKeptFirstVersion();
        Cleanup();
        m_out.result = SAVE_FAILED;
        m_out.message = m_wording.failure;
        m_out.caption.clear();
        return m_out;
    }

    CLeadEx* m_picture;
    qint32 m_itemNo;
    SaveAsRequest m_request;
    CorrectionWording m_wording;
    std::function<bool(CLeadEx*)> m_prepare;
    SaveOutcome m_out;
    // A first version was kept by this save.
    bool m_keptFirst = false;
};

} // namespace

SaveOutcome SaveCorrectedPicture(CLeadEx* picture, qint32 itemNo, const SaveAsRequest& request,
    const CorrectionWording& wording, const std::function<bool(CLeadEx*)>& prepare)
{
    return Save(picture, itemNo, request, wording, prepare).Run();
}
