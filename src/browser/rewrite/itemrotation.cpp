#include "browser/rewrite/itemrotation.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/preview/previewpane.h"
#include "browser/rewrite/firstversion.h"
#include "browser/rewrite/videoconversion.h"
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/progress/dlgcopyprogress.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifupdate.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/services/movieplayer.h"
#include "store/sidefiles/sidefiles.h"

#include <QDir>
#include <QFileInfo>

const QString CItemRotation::kCaption = QStringLiteral("回転");

namespace {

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

// The file's write bits stand for the read-only attribute.
bool IsWriteProtected(const QString& path)
{
    const QFile::Permissions p = QFileInfo(path).permissions();
    return !(p & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

} // namespace

CItemRotation::CItemRotation(CDataShowPane& pane)
    : m_pane(pane)
{
}

void CItemRotation::Run(int angle, int index)
{
    if (!m_pane.IsThumbnailViewActive() || (angle != 90 && angle != 180 && angle != 270))
        return;
    IBrowserFrame& frame = m_pane.Frame();
    frame.Window()->activateWindow();
    frame.BeginModalState();
    CDlgCopyProgress dlg;
    dlg.SetOperation(2);
    dlg.SetTexts(QString(), QString());
    (void)dlg.Create(frame.Window());
    dlg.hide();

    // The items by number: the array is only read until the reload at the end,
    // but a video's conversion lets events through.
    std::vector<int> indices = index < 0 ? m_pane.SelectedIndices() : std::vector<int>{index};

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const bool perItemFolder = node.Kind == NK_SEARCH_RESULT || frame.Settings().m_bCalendarView;
    QString folder;
    bool resolved = true;
    if (!perItemFolder) {
        folder = g_DesktopManager.GetSelectedFolderDir(true);
        resolved = !folder.isEmpty();
    }

    if (resolved) {
        for (int i : indices) {
            ItemEntry* entry = g_ItemArray.GetAt(i);
            if (!entry || (entry->Item.ItemType != IT_PICTURE && entry->Item.ItemType != IT_VIDEO))
                continue;
            QString itemFolder = folder;
            if (perItemFolder && !g_DesktopManager.GetFolderDirByNo(entry->Item.FolderNo, &itemFolder, true))
                break;
            if (RotateItem(*entry, itemFolder, angle, dlg) == Outcome::Stop)
                break;
        }

        // Each turned entry told the views as it went: the cells take their new
        // shapes, and the preview reads its item's file again.
        dlg.show();
        dlg.SetTexts(QString(), QStringLiteral("表示更新処理中"));
        CPreviewPane* preview = m_pane.Preview();
        int show = preview ? preview->GetCurrentItemIndex() : -1;
        if (show < 0 && g_ItemArray.GetSize() > 0)
            show = 0;
        m_pane.ArrangeItemViews(frame.Settings().m_bCalendarView ? 1 : 0, 1);
        m_pane.Context().SetCurrentItem(show, true);
    }

    frame.EndModalState();
    frame.Window()->activateWindow();
    dlg.DestroyWindow();
}

CItemRotation::Outcome CItemRotation::RotateItem(
    ItemEntry& entry, const QString& folder, int angle, CDlgCopyProgress& dlg)
{
    ItemData& item = entry.Item;
    const bool picture = item.ItemType == IT_PICTURE;
    dlg.setVisible(picture);
    dlg.SetTexts(ItemFileName(item), QString());
    if (dlg.CheckCancel())
        return Outcome::Stop;

    const QString name = ItemFileName(item);
    const QString path = folder + name;
    const QFileInfo file(path);
    if (!file.exists()) {
        ShowMessage(QStringLiteral("ファイル %1 を発見できませんでした。").arg(name), kCaption, MB_OK);
        return Outcome::Passed;
    }
    if (IsWriteProtected(path)) {
        ShowMessage(QStringLiteral("ファイル %1 は書込み禁止になっていますので、回転できません。").arg(name),
            kCaption, MB_OK);
        return Outcome::Passed;
    }

    QString turned = path;
    if (picture) {
        if (!RotatePicture(item, path, angle))
            return Outcome::Passed;
    } else {
        CPreviewPane* preview = m_pane.Preview();
        const int result = RotateVideoFile(
            g_DesktopManager.m_db, path, item, angle, preview ? &preview->Movie() : nullptr);
        if (result == 2)
            return Outcome::Stop;
        if (result != 1)
            return Outcome::Passed;
        turned = ItemFilePath(folder, item);
    }
    TurnThumbnail(item, turned, angle);
    NotifyEntryChanged(item.ItemNo);
    return Outcome::Turned;
}

bool CItemRotation::RotatePicture(ItemData& item, const QString& path, int angle)
{
    CLeadEx image;
    // A picture the control cannot read is left as it is, without a word.
    if (image.LoadImageGuarded(path, 0, 1, 1, 1) != 0)
        return false;
    const short loadedFormat = image.LoadedFormat();
    short format = 0, bits = 0, quality = 0;
    quint8 keep = 1;
    CLeadEx info;
    GetStorageFormat(&info, path, &format, &bits, &quality, nullptr, &keep, 1);
    if (image.Rotate(angle * 100, IMG_ROTATE_GROW, 0xFFFFFF) != 0)
        return false;

    // The first version is kept before the file is first written; without it
    // the file is not touched.
    if (WantsFirstVersion(item.ItemNo) && !StoreFirstVersion(item.ItemNo, path, item.Ext, false)) {
        ShowMessage(
            QStringLiteral("異常な処理が行われました。この画像は画像効果処理を行うことができません。"));
        return false;
    }

    const bool exifJpeg = IsExifJpegFormat(loadedFormat) && IsJpegExtension(item.Ext);
    if (exifJpeg)
        CopyImageComments(&image, path);
    if (image.SaveImageFixTiff(path, format, bits, quality, 0) != 0) {
        ShowMessage(QStringLiteral("ファイル %1.%2 を回転できませんでした。").arg(item.Title, item.Ext),
            kCaption, MB_OK);
        return false;
    }
    if (exifJpeg)
        (void)UpdateItemExifXml(g_DesktopManager, 0, 0, &image, path, item.ItemNo);

    // The similarity features describe the unturned picture.
    const QString featureFile = FeatureFilePath(CurrentAlbumDbPath(), item.ItemNo);
    if (!featureFile.isEmpty() && QFileInfo(FeatureFolderOf(CurrentAlbumDbPath())).isDir())
        (void)DeleteFileForce(featureFile);

    // The blur analysis is made again on the turned picture.
    item.TebureLen = -1.0f;
    item.TebureAngle = -1.0f;
    item.PinbokeRadius = -1.0f;
    (void)g_DesktopManager.m_db.UpdateItem(CdbDatabase::UPD_BLUR, item); // the file is turned either way
    return true;
}

void CItemRotation::TurnThumbnail(const ItemData& item, const QString& path, int angle)
{
    CdbDatabase& db = g_DesktopManager.m_db;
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
