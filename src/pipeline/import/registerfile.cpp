/*
 * Turns a file that already lies in the selected folder into an album item, in two stages. First
 * come the refusals, before anything is written: name, extension, file kind, clashes with existing
 * rows, presence on disk and the folder's limit. Then the row is added, and its number ties the
 * thumbnail position, the thumbnail, the EXIF side file and the date to it. Once the row exists,
 * no later failure takes it back. Selection and database come from g_DesktopManager, and a picture
 * may be loaded into the global g_WorkImage on the way.
 */
#include "pipeline/import/registerfile.h"

#include "pipeline/crypto/encryptfile.h"
#include "pipeline/import/importkind.h"
#include "pipeline/import/itemnames.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/imaging/exifthumb.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/exif/itemdates.h"
#include "store/files/filefunctions.h"
#include "store/files/filekind.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/services/mainframe.h"

#include <QFileInfo>

namespace {

const QString kNotImportable = QStringLiteral("このファイルはインポートできません。\n");

bool IsJpegExt(const QString& ext)
{
    return ext.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

} // namespace

int ImportFileToSelectedFolder(const QString& name, ItemData* outItem, ThumbData* outThumb)
{
    WaitCursor wait;

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const QString folderPath = g_DesktopManager.GetSelectedFolderDir(true);
    // The name comes from another program: it must name a file in this folder
    // and nothing elsewhere.
    if (folderPath.isEmpty() || name.isEmpty() || name.contains(u'/') || name.contains(QChar(0))
        || name == QLatin1String(".") || name == QLatin1String("..")) {
        Warn(kNotImportable + name);
        return REGISTER_SKIPPED;
    }
    // No separator is added here, so the folder path has to end in a slash already.
    const QString full = folderPath + name;

    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        Warn(QStringLiteral(
                 "拡張子のないファイルをインポートしようとしました。\nこのファイルはインポートできません。\n")
            + name);
        return REGISTER_SKIPPED;
    }
    const QString title = name.left(dot);
    const QString ext = name.mid(dot + 1);

    switch (GetFileKind(name)) {
    case FileKindOther:
        Warn(kNotImportable + name);
        return REGISTER_SKIPPED;
    case FileKindNeedsNewerQt:
        Warn(QStringLiteral(
                 "QuickTimeのバージョンが古いため、このファイルはインポートできません。バージョンを6.5以上に"
                 "してください。\n")
            + name);
        return REGISTER_SKIPPED;
    default:
        break;
    }
    if (CheckImportFileName(name, 1))
        return REGISTER_SKIPPED;

    CdbDatabase& db = g_DesktopManager.m_db;
    bool found = false;
    int existing = 0;
    // A failed query is refused like a match, since a duplicate cannot be ruled out then.
    if (!db.FindItemByName(node.FolderNo, title, ext, found, existing) || found)
        return REGISTER_SKIPPED;
    // For "a.jpg" this looks for a text item titled "a.jpg": its file "a.jpg.txt" would be the
    // companion text of the new item.
    if (!db.FindItemByName(node.FolderNo, name, QStringLiteral("txt"), found, existing) || found)
        return REGISTER_SKIPPED;

    const QFileInfo info(full);
    if (!info.exists() || info.isDir())
        return REGISTER_SKIPPED;

    const bool encrypted = GetEncryptState(full) == 1;
    int kind = 0;
    if (DetectImportKind(&kind, full, true))
        return REGISTER_SKIPPED;

    const int limit = MainFrame().Settings().FolderItemLimit();
    int count = 0;
    if (!db.CountFolderItems(node.FolderNo, count))
        return REGISTER_SKIPPED;
    // With a limit of 500, a count of 499 still lets the file in and a count of 500 does not. The
    // result differs from a plain skip because the next file would meet the same limit.
    if (count + 1 > limit) {
        Warn(QStringLiteral("データの登録は、各フォルダ %1 件までです").arg(limit));
        return REGISTER_FOLDER_FULL;
    }

    ItemData item;
    InitImportItemData(&item, kind, ext);
    item.Title = title;
    item.Ext = ext;
    item.ExtFlag = (encrypted && (kind == IK_PICTURE || kind == IK_ENCRYPTED)) ? 1 : 0;
    item.FolderNo = node.FolderNo;
    if (!db.AddItem(item))
        return REGISTER_SKIPPED;
    ThumbPosData pos;
    pos.ItemNo = item.ItemNo;
    g_DesktopManager.StoreThumbPos(&db, pos);

    ThumbData thumb;
    bool made = false;
    bool hasExif = false;
    if (item.ItemType == IT_PICTURE && !encrypted) {
        QByteArray block;
        qsizetype size = 0;
        QString date;
        // Only the status matters here; block, size and date are not used afterwards. With an EXIF
        // thumbnail present, MakeItemThumbnail gets the file's path; without one the picture is
        // first loaded into g_WorkImage and the path stays empty. If that load fails, made stays
        // false and the item goes without a thumbnail.
        if (ExtractExifThumbToDib(full, block, size, date, EXIF_MODE_TEST) == EXIF_OK) {
            hasExif = true;
            made = MakeItemThumbnail(1, &thumb, item, full, 0, false);
        } else if (g_WorkImage.LoadImageGuarded(full, 0, 1, 1, 1) == 0) {
            made = MakeItemThumbnail(1, &thumb, item, QString(), 0, false);
        }
    } else {
        made = MakeItemThumbnail(1, &thumb, item, QString(), 0, false);
    }
    // A thumbnail that was not made, or that bears another item's number, is reset, so that
    // outThumb never receives a half-filled record.
    if (made && thumb.ItemNo == item.ItemNo)
        g_DesktopManager.StoreThumbnail(&db, thumb);
    else
        thumb = ThumbData();

    bool dated = false;
    if (hasExif && IsJpegExt(ext)) {
        // A file whose information cannot be read still gets its side file, with
        // its size fields 0.
        ExifPictureInfo info;
        (void)ReadExifPictureInfo(full, &info);
        WriteItemExifXml(g_DesktopManager, item, node, node.Kind, node.DesktopNo, false, info);
        COleDateTime date;
        if (ReadExifDateTime(item, date, &node)) {
            item.ItemDateTime = date;
            dated = true;
        }
    }
    // Reached with dated false by files without an EXIF thumbnail, by those not named as JPEG, and
    // by JPEG files whose EXIF date cannot be read.
    if (!dated)
        item.ItemDateTime = GetItemFileDate(item.ItemNo);
    // The item keeps the date it was added with; the failure is in the error text.
    (void)db.UpdateItem(CdbDatabase::UPD_DATE, item);

    // The work image is global and outlives this call, so its picture is let go here. The early
    // returns above all come before the load and need no such step.
    g_WorkImage.SetPictureHandle(0);

    // The outputs are written only at this point; a refused file leaves the caller's records
    // untouched.
    if (outItem)
        *outItem = item;
    if (outThumb)
        *outThumb = thumb;
    return REGISTER_DONE;
}
