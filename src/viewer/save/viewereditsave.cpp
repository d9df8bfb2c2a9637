#include "viewer/save/viewereditsave.h"

#include "browser/operations/firstversion.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/fs/writeprotected.h"
#include "platform/imaging/annotationdraw.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/leadex.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifupdate.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/records/annotationline.h"
#include "store/records/siderows.h"
#include "store/sidefiles/sidefiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>

namespace {

const QString kSaveFailed = QStringLiteral("画像の保存を行うことができませんでした。");

// Replaces target by source in one step (QFile::rename refuses an existing
// target).
bool RenameOver(const QString& source, const QString& target)
{
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
}

// Copies a side file over the target through a temporary file beside it.
bool CopyReplacing(const QString& source, const QString& target)
{
    const QString temp = target + QStringLiteral(".part");
    (void)QFile::remove(temp); // a leftover of an earlier attempt
    if (!QFile::copy(source, temp))
        return false;
    if (RenameOver(temp, target))
        return true;
    (void)QFile::remove(temp);
    return false;
}

// A name beside the file that nothing holds, for the encrypted picture
// before it takes the file's place.
QString FreeNameBeside(const QString& path)
{
    const QFileInfo info(path);
    const QString stem
        = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".enc");
    for (int i = 0; i < 10000; ++i) {
        const QString candidate = stem + QString::number(i);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
    return QString();
}

// The file's modification time at whole seconds, as the data pane dates
// thumbnails; now when the file cannot be examined.
COleDateTime ThumbDateOf(const QString& path)
{
    COleDateTime time;
    if (!path.isEmpty() && FileTimeToSeconds(path, &time))
        return time;
    return COleDateTime::GetCurrentTime();
}

// The item's thumbnail made from the picture as edited, with its annotations
// drawn in, in a control of its own: the shared working control belongs to
// the import and to the thumbnails being painted.
bool MakeThumbnailOf(const CLeadEx& picture, const std::vector<AnnotationData>& annotations, ThumbData* thumb)
{
    if (picture.PictureHandle() == 0)
        return false;
    const int width = int(picture.PictureWidth());
    const int height = int(picture.PictureHeight());
    int tw = 0, th = 0;
    ComputeThumbSize(width, height, picture.XResolution(), picture.YResolution(), &tw, &th);
    if (tw <= 0 || th <= 0)
        return false;
    CLeadEx work;
    work.SetPictureHandle(picture.PictureHandle());
    if (work.PictureHandle() == 0)
        return false;
    float scale = 1.0f;
    if (!annotations.empty()) {
        // Drawn at three times the thumbnail's size: lines and letters stay
        // readable after the last reduction.
        if (work.ResizePicture(float(3 * tw), float(3 * th), IMG_RESIZE_RESAMPLE) != 0
            || (work.PictureBits() != 24 && work.SetColorResolution(24, IMG_PALETTE_OPTIMIZED, 0, 0) != 0))
            return false;
        scale = height > 0 ? float(3 * th) / float(height) : 1.0f;
        for (const AnnotationData& a : annotations)
            DrawAnnotations(&work, a, scale);
    }
    if (work.PictureBits() == 1) {
        if (work.ResizePicture(float(4 * tw), float(4 * th), IMG_RESIZE_FAST) != 0
            || work.ConvertToGrey(8) != 0)
            return false;
    }
    // A huge picture is averaged straight from its rows: no 32-bit copy of the
    // whole of it beside the picture being saved.
    if (work.ResizePicture(float(tw), float(th), IMG_RESIZE_DISPLAY) != 0)
        return false;
    QByteArray png;
    qint32 size = 0;
    if (work.SaveImageToMemoryFixTiff(&png, kThumbFormatPng, 8, 0, &size) != 0 || png.isEmpty())
        return false;
    if (size > 0 && size < png.size())
        png.truncate(size);
    thumb->ThumbSizeX = tw;
    thumb->ThumbSizeY = th;
    thumb->ThumbData = png;
    return true;
}

class Save
{
public:
    explicit Save(const ViewerEditSave& edit)
        : m_edit(edit)
    {
    }

    ViewerSaveOutcome Run()
    {
        CdbDatabase& db = g_DesktopManager.m_db;
        const SaveAsRequest& request = m_edit.request;
        const bool saveAs = request.m_bSaveAsNew != 0;
        const ItemData& source = m_edit.source;
        ItemData item = source;

        // The new item, made by the save-as dialog or the standby-image maker.
        if (saveAs) {
            if (request.m_nSaveAsNewItemNo == 0)
                return Fail();
            item = ItemData();
            item.ItemNo = request.m_nSaveAsNewItemNo;
            if (!db.GetItem(item))
                return Fail();
            const QString path = ItemFilePath(m_edit.folder, item);
            if (path.isEmpty()) {
                Cleanup();
                m_out.message = UnsafeItemFileNameText(item);
                m_out.caption = QStringLiteral("編集");
                return m_out;
            }
            if (QFileInfo::exists(path) && IsWriteProtected(path)) {
                Cleanup();
                m_out.message = ViewerReadOnlyMessage(item.Title, item.Ext);
                m_out.caption = QStringLiteral("編集");
                return m_out;
            }
        }
        const bool encrypted = (item.ExtFlag & 0x1) != 0;
        const QString path = ItemFilePath(m_edit.folder, item);
        const QString sourcePath = ItemFilePath(m_edit.folder, source);
        if (path.isEmpty() || sourcePath.isEmpty()) {
            Cleanup();
            m_out.message = UnsafeItemFileNameText(path.isEmpty() ? item : source);
            m_out.caption = QStringLiteral("編集");
            return m_out;
        }
        // The picture's own file in the clear: the comments of a new item come
        // from there, never from the file its name may replace.
        const QString plainSource = (source.ExtFlag & 0x1) ? m_edit.decryptedPath : sourcePath;

        if (m_edit.pictureChanged || (saveAs && m_edit.annotationsChanged)) {
            if (!WritePicture(item, path, encrypted, saveAs, plainSource))
                return m_out;
        }

        if (m_edit.annotationsChanged) {
            // Unwritten annotations are no reason to undo a written picture: the
            // item keeps its stored ones then.
            if (db.DeleteAnnotations(item.ItemNo) && m_edit.hasAnnotationObjects) {
                ItemAnnotations rows;
                rows.ItemNo = item.ItemNo;
                for (const AnnotationData& a : m_edit.annotations) {
                    QString line;
                    if (FormatAnnotationText(a, line))
                        rows.Lines << line;
                }
                (void)db.AddAnnotations(rows);
            }
        }

        // An encrypted picture gets no thumbnail of its content.
        if (!encrypted && m_edit.picture) {
            ThumbData thumb;
            thumb.ItemNo = item.ItemNo;
            thumb.ThumbDateTime = ThumbDateOf(path);
            if (MakeThumbnailOf(*m_edit.picture, m_edit.annotations, &thumb)) {
                g_DesktopManager.StoreThumbnail(&db, thumb);
                m_out.thumbnailMade = true;
            }
        }

        // A new item joins the views (the save-as dialog may have shown it
        // already: then its row and thumbnail are read again).
        if (saveAs)
            m_out.changes.inserted.push_back(item);
        m_out.changes.pictureChanged.append(item.ItemNo);
        m_out.saved = true;
        m_out.savedItemNo = item.ItemNo;
        return m_out;
    }

private:
    bool WritePicture(
        ItemData& item, const QString& path, bool encrypted, bool saveAs, const QString& plainSource)
    {
        CdbDatabase& db = g_DesktopManager.m_db;
        CLeadEx* picture = m_edit.picture;
        if (!picture || picture->PictureHandle() == 0) {
            Fail();
            return false;
        }
        // An encrypted picture is written in the clear into the private copy
        // first; the item's file is replaced only by its whole encryption.
        const QString target = encrypted ? m_edit.decryptedPath : path;
        if (target.isEmpty() || (encrypted && m_edit.password.isEmpty())) {
            Fail();
            return false;
        }

        // The size of the picture this save replaces: a recorded place of the
        // first version holds only for a picture of that size.
        QSize before;
        if (!saveAs) {
            CLead info;
            if (!plainSource.isEmpty() && info.Info().ReadFileInfo(plainSource, 0, 0) == 0)
                before = QSize(int(info.Info().InfoWidth()), int(info.Info().InfoHeight()));
        }

        // The first version, once, as the item's own file: an encrypted one stays
        // encrypted there.
        if (!saveAs && WantsFirstVersion(item.ItemNo)
            && !StoreFirstVersion(item.ItemNo, path, item.Ext, false)) {
            m_out.message
                = QStringLiteral("異常な処理が行われました。この画像は編集を行うことができません。");
            return false;
        }

        const bool exifJpeg = IsExifJpegFormat(m_edit.format) && IsJpegExtension(item.Ext);
        if (exifJpeg && !plainSource.isEmpty())
            CopyImageComments(picture, plainSource);

        const short bits = picture->PictureBits();
        const short quality = ViewerSaveQuality(m_edit.jpegComp);
        short status = picture->SaveImageFixTiff(target, m_edit.format, bits, quality, 0);
        if (status != 0 && IsTiffFamilyFormat(m_edit.format))
            status = picture->SaveImageFixTiff(target, 3, bits, 0, 0);
        if (status != 0)
            status = picture->SaveImageFixTiff(target, m_edit.format, m_edit.bits, 0, 0);
        if (status != 0) {
            Fail();
            return false;
        }

        if (encrypted && !EncryptOver(target, path)) {
            Fail();
            return false;
        }

        if (!saveAs)
            FollowFirstVersionPlace(
                item.ItemNo, before, QSize(int(picture->PictureWidth()), int(picture->PictureHeight())));

        const QString dbPath = CurrentAlbumDbPath();
        // The new item starts from the source's EXIF side file, which the update
        // below brings up to date for the written file.
        if (saveAs) {
            const QString from = ExifSideFilePath(dbPath, m_edit.source.ItemNo);
            const QString to = ExifSideFilePath(dbPath, item.ItemNo);
            if (!from.isEmpty() && !to.isEmpty() && QFileInfo(from).isFile()
                && QDir().mkpath(ExifFolderOf(dbPath)))
                (void)CopyReplacing(from, to); // the item stands without it
        }
        if (exifJpeg)
            (void)UpdateItemExifXml(g_DesktopManager, 0, 0, picture, target, item.ItemNo);

        // The similarity features and the blur measures describe the old picture.
        const QString feature = FeatureFilePath(dbPath, item.ItemNo);
        if (!feature.isEmpty() && QFileInfo(FeatureFolderOf(dbPath)).isDir())
            (void)DeleteFileForce(feature);
        item.TebureLen = -1.0f;
        item.TebureAngle = -1.0f;
        item.PinbokeRadius = -1.0f;
        (void)db.UpdateItem(CdbDatabase::UPD_BLUR, item); // the picture stands written either way

        if (encrypted)
            (void)QFile::remove(target);

        // The item whose file the new one replaced goes, shown or not: two rows
        // must never name one file.
        const qint32 replaced = m_edit.request.m_nSaveAsReplacedItemNo;
        if (saveAs && replaced != 0 && replaced != item.ItemNo && db.DeleteItem(replaced)) {
            DeleteItemSideFiles(replaced);
            m_out.changes.removed.append(replaced);
        }
        return true;
    }

    // The kept first version's place follows the trims of this save, so that
    // its annotations can go back onto the same content when it is restored.
    // With no place recorded, a first version of the replaced picture's size
    // is that picture at its own place (kept by this save or by a correction);
    // a place recorded for a picture of another size no longer holds.
    void FollowFirstVersionPlace(qint32 itemNo, QSize before, QSize after)
    {
        FirstVersionPlace place;
        if (!ReadFirstVersionPlace(itemNo, &place)) {
            QString kept;
            CLead info;
            if (!FindOriginalFile(itemNo, &kept) || info.Info().ReadFileInfo(kept, 0, 0) != 0)
                return;
            place.size = QSize(int(info.Info().InfoWidth()), int(info.Info().InfoHeight()));
        }
        if (before.isEmpty() || place.size != before) {
            ForgetFirstVersionPlace(itemNo);
            return;
        }
        place.origin = place.Map(QPointF(m_edit.trimOrigin));
        place.size = after;
        if (!WriteFirstVersionPlace(itemNo, place))
            ForgetFirstVersionPlace(itemNo);
    }

    // The item's file becomes the encryption of the clear file: written under a
    // free name beside it, tested with the password, then renamed over it. Any
    // failure leaves the item's file whole.
    bool EncryptOver(const QString& clear, const QString& path)
    {
        const QString temp = FreeNameBeside(path);
        if (temp.isEmpty())
            return false;
        const int result = m_edit.encrypt ? m_edit.encrypt(clear, temp, m_edit.password)
                                          : EncryptImageFile(clear, temp, m_edit.password, false, false);
        if (result == 0 && GetEncryptState(temp) == 1 && CheckEncryptPassword(temp, m_edit.password) == 0
            && RenameOver(temp, path))
            return true;
        (void)QFile::remove(temp);
        return false;
    }

    // A new item registered for this save goes again when its save fails.
    void Cleanup()
    {
        const SaveAsRequest& request = m_edit.request;
        if (request.m_bSaveAsNew == 0 || request.m_nSaveAsNewItemNo == 0)
            return;
        if (g_DesktopManager.m_db.DeleteItem(request.m_nSaveAsNewItemNo))
            m_out.changes.removed.append(request.m_nSaveAsNewItemNo);
    }

    ViewerSaveOutcome Fail()
    {
        Cleanup();
        m_out.saved = false;
        m_out.message = kSaveFailed;
        m_out.caption.clear();
        return m_out;
    }

    const ViewerEditSave& m_edit;
    ViewerSaveOutcome m_out;
};

} // namespace

short ViewerSaveQuality(int jpegComp)
{
    return jpegComp == 1 ? 100 : jpegComp == 2 ? 2 : 200;
}

QString ViewerReadOnlyMessage(const QString& title, const QString& ext)
{
    return QStringLiteral("ファイル ") + title + u'.' + ext
        + QStringLiteral(" 書き込み禁止になっていますので、画像の保存を行うことができませんでした。");
}

ViewerSaveOutcome SaveViewerEdits(const ViewerEditSave& edit)
{
    return Save(edit).Run();
}

QString StandbyImageTitle(const QString& folder, const QString& title, const QString& ext)
{
    QString suffix = QStringLiteral("の待ち受け画像");
    for (int n = 1; QFileInfo::exists(folder + title + suffix + u'.' + ext); ++n)
        suffix = QStringLiteral("の待ち受け画像その%1").arg(n);
    return title + suffix;
}

StandbyItem RegisterStandbyImageItem(qint32 openedItemNo)
{
    StandbyItem out;
    ItemData item;
    QString folder;
    if (openedItemNo <= 0 || !g_DesktopManager.GetItemFolder(openedItemNo, &item, &folder, false))
        return out;
    CdbDatabase& db = g_DesktopManager.m_db;
    const QString title = StandbyImageTitle(folder, item.Title, item.Ext);
    int newNo = 0;
    if (!db.CopyItemRecords(item.ItemNo, item.FolderNo, title, nullptr, newNo) || newNo <= 0) {
        out.message = kSaveFailed;
        return out;
    }
    (void)db.SetThumbPos({newNo, 0, 0}); // without a position it is placed all the same
    out.ok = true;
    out.request.m_bSaveAsNew = 1;
    out.request.m_nSaveAsNewItemNo = newNo;
    return out;
}
