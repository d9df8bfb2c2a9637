#include "correction/originals/firstversionrestore.h"

#include "browser/operations/firstversion.h"
#include "correction/save/correctedsave.h"
#include "correction/save/drivetext.h"
#include "pipeline/crypto/encryptfile.h"
#include "platform/fs/writeprotected.h"
#include "platform/imaging/leadex.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifupdate.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/records/annotationline.h"
#include "store/records/siderows.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/systeminfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

const QString kCaption = QStringLiteral("オリジナルに戻す");

// A free name beside the file for parking it during a change: a crash leaves
// it where the user finds it, never in a work folder that start-up empties.
QString ParkingNameFor(const QString& path)
{
    for (int n = 0;; ++n) {
        const QString name = path + QStringLiteral(".tmp%1").arg(n);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

// The place of the present picture in the kept first version, when one is
// recorded and still holds for the present file (a picture of another size was
// changed since by something that kept no record). A file whose size cannot be
// read (an encrypted one) is taken at its record.
bool PlaceOfPresentPicture(qint32 itemNo, const QString& path, FirstVersionPlace* place)
{
    if (!ReadFirstVersionPlace(itemNo, place))
        return false;
    CLead info;
    if (info.Info().ReadFileInfo(path, 0, 0) != 0)
        return true;
    return QSize(int(info.Info().InfoWidth()), int(info.Info().InfoHeight())) == place->size;
}

// The annotations stood on the present picture; they move onto the same
// content of the first version. Lines that cannot be read stay as they are.
void MoveAnnotationsOnto(qint32 itemNo, const FirstVersionPlace& place)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    ItemAnnotations rows;
    rows.ItemNo = itemNo;
    if (!db.GetAnnotations(rows) || rows.Lines.isEmpty())
        return;
    ItemAnnotations moved;
    moved.ItemNo = itemNo;
    for (const QString& line : rows.Lines) {
        AnnotationData a;
        QString out = line;
        if (ParseAnnotationText(line, a)) {
            const QPointF topLeft = place.Map(QPointF(a.Left, a.Top));
            const QPointF bottomRight = place.Map(QPointF(a.Right, a.Bottom));
            a.Left = qint32(std::lround(topLeft.x()));
            a.Top = qint32(std::lround(topLeft.y()));
            a.Right = qint32(std::lround(bottomRight.x()));
            a.Bottom = qint32(std::lround(bottomRight.y()));
            (void)FormatAnnotationText(a, out);
        }
        moved.Lines << out;
    }
    if (moved.Lines == rows.Lines)
        return;
    // The old rows go only when the new ones can follow; a failure keeps them.
    if (db.DeleteAnnotations(itemNo) && !db.AddAnnotations(moved))
        (void)db.AddAnnotations(rows);
}

} // namespace

bool HasFirstVersion(qint32 itemNo)
{
    QString kept;
    return FindOriginalFile(itemNo, &kept);
}

RestoreOutcome RestoreFirstVersion(qint32 itemNo, const RestoreProbe& probe)
{
    RestoreOutcome out;
    out.caption = kCaption;
    ItemData item;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(itemNo, &item, &folder, false)) {
        // The row is read before its file is looked for: one whose name would
        // leave its folder is named.
        if (item.ItemNo == itemNo && !IsItemFileNameSafe(item)) {
            out.message = UnsafeItemFileNameText(item);
            return out;
        }
        out.message = QStringLiteral("オリジナルに戻すことができませんでした。");
        out.caption.clear();
        return out;
    }
    const QString fileName = ItemFileName(item);
    const QString path = ItemFilePath(folder, item);
    if (path.isEmpty()) {
        out.message = UnsafeItemFileNameText(item);
        return out;
    }
    const QString cannot = QStringLiteral("ファイル ") + fileName
        + QStringLiteral(" オリジナルに戻すことができませんでした。");

    QString kept;
    if (!QFileInfo(path).isFile() || !FindOriginalFile(itemNo, &kept)) {
        out.message = cannot;
        return out;
    }
    if (IsWriteProtected(path)) {
        out.message = QStringLiteral("ファイル ") + fileName
            + QStringLiteral(" 書き込み禁止になっていますので、オリジナルに戻すことができませんでした。");
        return out;
    }
    // A kept version must be stored as the item is: an encrypted picture never
    // comes back in the clear, nor a clear one as cipher bytes.
    if (GetEncryptState(kept) != GetEncryptState(path)) {
        out.message = QStringLiteral("オリジナルに戻すことができませんでした。");
        out.caption.clear();
        return out;
    }
    const QFileInfo keptInfo(kept);
    if (!keptInfo.isFile()) {
        out.message = QStringLiteral("オリジナルに戻すことができませんでした。");
        out.caption.clear();
        return out;
    }
    // The changed file is parked beside the item, so one drive must hold the
    // kept version's size.
    quint64 free = 0;
    if (GetDriveFreeSpace(path, &free) != 0)
        free = 0;
    if (quint64(keptInfo.size()) > free) {
        out.status = RestoreStatus::NoSpace;
        out.message = DriveTextOf(path)
            + QStringLiteral(" ドライブの空き容量が十分でない為、オリジナルに戻す処理を中止します。");
        return out;
    }

    FirstVersionPlace place;
    const bool placed = PlaceOfPresentPicture(itemNo, path, &place);

    const QString parked = ParkingNameFor(path);
    if (MoveFileForce(path, parked) != 0) {
        out.message = cannot;
        return out;
    }
    if (probe.afterPark)
        probe.afterPark(parked);

    const QString keptExt = keptInfo.suffix();
    QString newPath = path;
    if (!keptExt.isEmpty()) {
        ItemData restored = item;
        restored.Ext = keptExt;
        newPath = ItemFilePath(folder, restored);
    }
    if (newPath.isEmpty()) {
        (void)MoveFileForce(parked, path);
        out.message = cannot;
        return out;
    }
    // Never over another file: a name taken since puts the changed file back.
    if (MoveFileForce(kept, newPath) != 0) {
        (void)MoveFileForce(parked, path); // back where it was
        out.message = cannot;
        return out;
    }

    ItemData updated = item;
    unsigned mask = CdbDatabase::UPD_BLUR;
    if (!keptExt.isEmpty() && keptExt != item.Ext) {
        updated.Ext = keptExt;
        mask |= CdbDatabase::UPD_TITLE;
    }
    updated.TebureLen = -1.0f;
    updated.TebureAngle = -1.0f;
    updated.PinbokeRadius = -1.0f;
    if (!g_DesktopManager.m_db.UpdateItem(mask, updated)) {
        // The row still names the changed file: both files go back.
        (void)MoveFileForce(newPath, kept);
        (void)MoveFileForce(parked, path);
        out.message = cannot;
        return out;
    }
    (void)DeleteFileForce(parked); // the restore is complete without it
    if (placed)
        MoveAnnotationsOnto(itemNo, place);
    ForgetFirstVersionPlace(itemNo); // it went with the kept first version

    if (item.ItemType == IT_PICTURE && IsJpegExtension(updated.Ext)) {
        CLeadEx control;
        if (control.LoadImageGuarded(newPath, 0, 1, 1, 1) == 0 && IsExifJpegFormat(control.LoadedFormat()))
            (void)UpdateItemExifXml(g_DesktopManager, 0, 0, &control, newPath, itemNo);
    }
    const QString dbPath = CurrentAlbumDbPath();
    const QString feature = FeatureFilePath(dbPath, itemNo);
    if (!feature.isEmpty() && QFileInfo(FeatureFolderOf(dbPath)).isDir())
        (void)DeleteFileForce(feature);

    // The stored thumbnail shows the first version again.
    (void)RemakeItemThumbnail(itemNo);

    out.status = RestoreStatus::Restored;
    out.message.clear();
    out.changes.pictureChanged.append(itemNo);
    return out;
}

bool AlbumHasFirstVersions(const QString& dbPath)
{
    const QString folder = OriginalFolderOf(dbPath);
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    return dir.exists()
        && !dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

bool DeleteAlbumFirstVersions(const QString& dbPath)
{
    const QString folder = OriginalFolderOf(dbPath);
    if (folder.isEmpty())
        return false;
    return DeleteFolderContents(folder);
}
