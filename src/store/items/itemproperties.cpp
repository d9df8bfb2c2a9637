#include "store/items/itemproperties.h"

#include "platform/imaging/formattables.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exiftext.h"
#include "store/exif/exifupdate.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/services/mainframe.h"
#include "store/services/propertydialog.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"

namespace {

const QString kPathUnknown = QStringLiteral("ファイルのパスが確認できません。");
const QString kNoExif = QStringLiteral("Exif情報はありません。");
const QString kUnknown = QStringLiteral("不明");
const QString kPropertiesNotSaved = QStringLiteral("プロパティを保存できませんでした。\n%1");

class LoadedFormatDescriber final : public IImageFileDescriber
{
public:
    void Describe(CLead* control, const QString&, QString* format, QString* depth) override
    {
        *format = GetFileFormatName(control->LoadedFormat(), control->LoadedBits());
        *depth = GetColorDepthName(control->LoadedFormat(), control->LoadedBits());
    }
};

// A folder in the user's documents is shown by the documents folder's name. Only
// a whole folder name matches: a sibling such as ".../Documents2" is shown as
// it is.
QString displayFolder(const QString& folder)
{
    QString docs = g_MyDocumentsDir;
    if (docs.endsWith(u'/'))
        docs.chop(1);
    if (docs.isEmpty() || !folder.startsWith(docs)
        || (folder.size() > docs.size() && folder.at(docs.size()) != u'/'))
        return folder;
    return QStringLiteral("マイ ドキュメント%1").arg(folder.mid(docs.size()));
}

// The picture is loaded into a control of this call's own: the shared working
// control holds the import's picture, and the import lets events through while
// it works on one.
void fillPictureFields(const QString& path, PropertyDialogData& data)
{
    data.ImageSize = data.ImageFormat = data.ColorDepth = kUnknown;
    CLeadEx picture;
    short status = -1;
    try {
        status = picture.LoadImageGuarded(path, 0, 1, 1, 1);
    } catch (...) {
        status = -1;
    }
    if (status == 0) {
        short xres = 0;
        short yres = 0;
        GetImageResolution(path, &picture, &xres, &yres);
        if (xres != 0) {
            data.XResolution = QString::number(xres);
            data.YResolution = QString::number(yres);
        }
        data.ImageSize = QStringLiteral("幅 %1 ピクセル x 高さ %2 ピクセル")
                             .arg(int(picture.PictureWidth()))
                             .arg(int(picture.PictureHeight()));
        Seam<IImageFileDescriber>().Describe(&picture, path, &data.ImageFormat, &data.ColorDepth);
    }
}

} // namespace

IImageFileDescriber& IImageFileDescriber::Substitute()
{
    static LoadedFormatDescriber loaded;
    return loaded;
}

int ShowItemProperties(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return 0;
    const ItemData item = entry->Item;

    FolderData folder;
    folder.FolderNo = item.FolderNo;
    g_DesktopManager.CompleteFolderData(folder);

    QString shownFolder;
    QString realFolder;
    switch (folder.Kind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
    case NK_NETWORK_ALBUM:
    case NK_NETWORK_FOLDER: {
        QString path;
        if (g_DesktopManager.GetFolderPath(folder, &path, false) != FP_OK) {
            AfxMessageBox(kPathUnknown, MB_OK);
            return 0;
        }
        shownFolder = realFolder = path + u'/';
        break;
    }
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER: {
        const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, folder.DesktopNo);
        if (!album) {
            AfxMessageBox(kPathUnknown, MB_OK);
            return 0;
        }
        shownFolder = QStringLiteral("(%1)/").arg(album->Volume);
        QString path;
        if (g_DesktopManager.GetFolderPath(folder, &path, false) == FP_OK)
            realFolder = path + u'/';
        break;
    }
    default:
        return 0;
    }

    PropertyDialogData data;
    data.FileName = displayFolder(shownFolder) + item.Title + u'.' + item.Ext;
    data.Creator = item.Creator;
    data.Comment = item.Comment;
    // The side file is looked up in the album that holds the item.
    const int albumKind = AlbumKindOfNode(folder.Kind);
    if (!FormatExifText(g_DesktopManager, albumKind, folder.DesktopNo, item, data.ExifText, false))
        data.ExifText = kNoExif;
    for (int i = 0; i < 6; ++i)
        data.Favorites[size_t(i)] = (item.ExtFlag >> (4 + i)) & 1;
    const COleDateTime& d = item.ItemDateTime;
    data.Year = QString::number(d.GetYear());
    data.Month = QString::number(d.GetMonth());
    data.Day = QString::number(d.GetDay());
    data.Hour = QString::number(d.GetHour());
    data.Minute = QString::number(d.GetMinute());
    data.Second = QString::number(d.GetSecond());
    data.ItemNo = item.ItemNo;

    if (item.ItemType == IT_PICTURE) {
        const QString file = ItemFilePath(realFolder, item);
        if (!realFolder.isEmpty() && !file.isEmpty() && CheckIsDirectory(file) == 0) {
            fillPictureFields(file, data);
        } else {
            data.ImageSize = data.ImageFormat = data.ColorDepth = kUnknown;
        }
    }

    // An encrypted item's thumbnail is not shown.
    if (!(item.ExtFlag & 0x1)) {
        ThumbData thumb;
        thumb.ItemNo = item.ItemNo;
        bool found = false;
        if (g_DesktopManager.m_db.GetThumbnail(thumb, found) && found)
            data.Thumbnail.loadFromData(thumb.ThumbData);
    }

    if (PropertyDialog().DoModal(data) != IDOK)
        return 0;

    ItemData changed = item;
    changed.Creator = data.Creator;
    changed.Comment = data.Comment;
    // The dialog refuses an impossible date; should one arrive all the same, the
    // item keeps the date it had rather than an invalid one.
    const COleDateTime date(data.Year.toInt(), data.Month.toInt(), data.Day.toInt(), data.Hour.toInt(),
        data.Minute.toInt(), data.Second.toInt());
    if (date.IsValid())
        changed.ItemDateTime = date;

    // Stored first: a failed update leaves the shown entry and the side file as
    // the album has them, and says so, as the comment edit does.
    if (!g_DesktopManager.m_db.UpdateItem(
            CdbDatabase::UPD_DATE | CdbDatabase::UPD_CREATOR | CdbDatabase::UPD_COMMENT, changed)) {
        AfxMessageBox(kPropertiesNotSaved.arg(g_DesktopManager.m_db.m_strError), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The dialog let events through: the list may have been read again meanwhile.
    ItemEntry* shown = g_ItemArray.GetAt(index);
    if (shown && shown->Item.ItemNo == item.ItemNo) {
        shown->Item.Creator = changed.Creator;
        shown->Item.Comment = changed.Comment;
        shown->Item.ItemDateTime = changed.ItemDateTime;
        NotifyEntryChanged(item.ItemNo);
    }
    SetItemExifDate(g_DesktopManager, albumKind, folder.DesktopNo, changed);

    int bits = 0;
    const bool commentChanged = changed.Comment != item.Comment;
    if (changed.Creator != item.Creator)
        bits |= IPC_CREATOR;
    if (commentChanged)
        bits |= IPC_COMMENT;
    if (commentChanged || changed.ItemDateTime != item.ItemDateTime)
        bits |= IPC_DATE_OR_COMMENT;
    return bits;
}
