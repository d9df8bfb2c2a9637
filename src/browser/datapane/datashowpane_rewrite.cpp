// The data pane's commands that rewrite items or their thumbnails: export,
// rotation, encryption, the thumbnail refresh, the hidden format conversion and
// the hidden item details. The first three live in classes of their own; the
// others are short enough to stay here.
#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/context/showchanges.h"
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/operations/convertformat.h"
#include "browser/preview/previewpane.h"
#include "browser/rewrite/itemencryption.h"
#include "browser/rewrite/itemexport.h"
#include "browser/rewrite/itemrotation.h"
#include "pipeline/dialogs/dlgfileconvert.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "shell/dialogs/dlgdebuginfo.h"
#include "shell/mainframe/browserframe.h"
#include "shell/progress/dlgprogress.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"

#include <memory>

namespace {

// Operation codes of these commands.
enum : int {
    DC_EXPORT = 7,
    DC_DEBUG_DETAILS = 29,
    DC_ROTATE_LEFT = 30,
    DC_ROTATE_180 = 31,
    DC_ROTATE_RIGHT = 32,
    DC_REFRESH_THUMBNAILS = 34,
    DC_CONVERT_FORMAT = 35,
    DC_ENCRYPT = 39,
    DC_DECRYPT = 40,
};

} // namespace

void CDataShowPane::RegisterRewriteCommands()
{
    // The export always takes the selection, whatever the parameter holds.
    SetCommandHandler(DC_EXPORT, [](CDataShowPane& pane, int) { pane.ExportItems(-1); });
    SetCommandHandler(DC_ENCRYPT, [](CDataShowPane& pane, int) { pane.EncryptItems(false); });
    SetCommandHandler(DC_DECRYPT, [](CDataShowPane& pane, int) { pane.EncryptItems(true); });
    SetCommandHandler(DC_DEBUG_DETAILS, [](CDataShowPane& pane, int index) { pane.ShowDebugDetails(index); });
    SetCommandHandler(DC_ROTATE_LEFT, [](CDataShowPane& pane, int) { pane.RotateSelection(270, -1); });
    SetCommandHandler(DC_ROTATE_180, [](CDataShowPane& pane, int) { pane.RotateSelection(180, -1); });
    SetCommandHandler(DC_ROTATE_RIGHT, [](CDataShowPane& pane, int) { pane.RotateSelection(90, -1); });
    SetCommandHandler(DC_REFRESH_THUMBNAILS, [](CDataShowPane& pane, int) {
        pane.SaveSelection();
        pane.RefreshThumbnails();
        pane.RestoreSelection();
    });
    SetCommandHandler(DC_CONVERT_FORMAT, [](CDataShowPane& pane, int index) { pane.ConvertFormat(index); });
}

void CDataShowPane::RotateSelection(int angle, int index)
{
    if (!IsThumbnailViewActive())
        return;
    QList<qint32> items;
    for (const int i : index < 0 ? SelectedIndices() : std::vector<int>{index})
        if (const ItemEntry* entry = g_ItemArray.GetAt(i))
            items.append(entry->Item.ItemNo);
    CPreviewPane* preview = Preview();
    const ItemChanges changes = CItemRotation(Frame(), [preview] {
        return preview ? &preview->Movie() : nullptr;
    }).Run(angle, items);
    // The turned entries change in place: the cells take their new shapes and
    // the preview reads its item's file again.
    ShowItemChanges(Context(), changes);
}

void CDataShowPane::ExportItems(int index)
{
    CItemExport(*this).Run(index);
}

void CDataShowPane::EncryptItems(bool decrypt)
{
    CItemEncryption(*this, decrypt).Run();
}

void CDataShowPane::RefreshThumbnails()
{
    if (IsSelectedOfKind(FK_ALL_KINDS) == 0)
        return;
    const std::vector<int> indices = SelectedIndices();
    std::unique_ptr<CDlgProgress> dlg;
    if (indices.size() > 1) {
        dlg = std::make_unique<CDlgProgress>();
        dlg->SetRange(0, int(indices.size()));
        (void)dlg->Create(this);
    }
    CdbDatabase& db = g_DesktopManager.m_db;
    for (size_t done = 0; done < indices.size(); ++done) {
        const int index = indices[done];
        ItemEntry* entry = g_ItemArray.GetAt(index);
        ItemData item;
        QString folder;
        if (!entry || !g_DesktopManager.GetItemFolder(entry->Item.ItemNo, &item, &folder, true))
            break;
        entry->Item = item;
        const QString path = ItemFilePath(folder, item);
        ThumbData thumb;
        thumb.ItemNo = item.ItemNo;
        if (MakeItemThumbnail(2, &thumb, item, path, 0.0, false))
            g_DesktopManager.StoreThumbnail(&db, thumb);
        if (dlg)
            dlg->SetPos(int(done));
        m_view.entryChanged(item.ItemNo);
        Context().SetCurrentItem(index, true);
        if (dlg && dlg->CheckCancel())
            break;
    }
    if (dlg)
        dlg->DestroyWindow();
}

void CDataShowPane::ConvertFormat(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    const ItemData item = entry->Item;
    const AlbumAccess album = CurrentAlbumAccess(true);
    QString dir;
    if (!album.folderDir(item.FolderNo, &dir))
        return;

    CLeadEx image;
    (void)image.ReadFileInfo(ItemFilePath(dir, item), 1, 0); // an unreadable file preselects no format
    CDlgFileConvert dlg(this);
    dlg.m_nFormat = image.InfoFormat();
    dlg.m_nBits = -1;
    dlg.m_nQuality = -1;
    if (dlg.DoModal() != IDOK)
        return;

    WaitCursor wait;
    // No depth offered keeps the picture's own; 0 is the grey scale's 8 bits.
    const short bits = dlg.m_nBits < 0 ? 0 : dlg.m_nBits == 0 ? 8 : short(dlg.m_nBits);
    const short quality = dlg.m_nQuality < 0 ? 0 : short(dlg.m_nQuality);
    const ItemChanges changes
        = itemops::ConvertPictureFormat(album, item, {short(dlg.m_nFormat), bits, quality});
    if (!changes.messages.empty())
        m_frame.Window()->activateWindow();
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    // The preview and the status bar read the converted file.
    ShowItemChanges(Context(), changes);
}

void CDataShowPane::ShowDebugDetails(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    CDlgDebugInfo dlg(this);
    dlg.m_strItemNo = QString::number(entry->Item.ItemNo);
    dlg.m_strItemType = QString::number(entry->Item.ItemType);
    dlg.m_strFolderNo = QString::number(entry->Item.FolderNo);
    (void)dlg.DoModal();
}
