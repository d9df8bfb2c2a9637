// The data pane's commands that rewrite items or their thumbnails: export,
// rotation, encryption, the thumbnail refresh, the hidden format conversion and
// the hidden item details. The dialogs run here or in the commands' own
// classes, the files and rows change in the operations; the pane applies what
// they return to the shown list.
#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/context/showchanges.h"
#include "browser/datapane/datashowpane.h"
#include "browser/operations/convertformat.h"
#include "browser/operations/itemthumbnails.h"
#include "browser/preview/previewpane.h"
#include "browser/rewrite/itemencryption.h"
#include "browser/rewrite/itemexport.h"
#include "browser/rewrite/itemrotation.h"
#include "pipeline/dialogs/dlgfileconvert.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "shell/dialogs/dlgdebuginfo.h"
#include "shell/mainframe/browserframe.h"
#include "shell/progress/dlgprogress.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"

#include <memory>
#include <optional>

namespace {

// The numbers of the shown items at the indices.
std::vector<qint32> ItemNosAt(const std::vector<int>& indices)
{
    std::vector<qint32> itemNos;
    for (const int i : indices)
        if (const ItemEntry* entry = g_ItemArray.GetAt(i))
            itemNos.push_back(entry->Item.ItemNo);
    return itemNos;
}

} // namespace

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
    // Items by number: a dialog's message loop may run a reload of the array.
    const std::vector<int> indices = index < 0 ? SelectedIndices() : std::vector<int>{index};
    CItemExport(m_frame, m_host.Widget()).Run(ItemNosAt(indices));
}

void CDataShowPane::EncryptItems(bool decrypt)
{
    CItemEncryption run(m_host.Widget(), m_frame.Window(), decrypt);
    const std::optional<ItemChanges> changes
        = run.Run(ItemNosAt(SelectedIndices()), [this] { m_host.ReleasePreviewFile(); });
    if (!changes)
        return;
    // The rewritten entries change in place (an encrypted picture shows its
    // icon, a decrypted one its new thumbnail); the preview, which let go of its
    // file, shows the first selected item again.
    Context().Apply(*changes);
    if (const ItemEntry* first = Context().Items().GetAt(m_host.FirstSelectedIndex()))
        Context().ShowItem(first->Item.ItemNo);
    else
        Context().SetCurrentItem(-1);
}

void CDataShowPane::RefreshThumbnails()
{
    if (IsSelectedOfKind(FK_ALL_KINDS) == 0)
        return;
    const std::vector<qint32> itemNos = ItemNosAt(SelectedIndices());
    std::unique_ptr<CDlgProgress> dlg;
    if (itemNos.size() > 1) {
        dlg = std::make_unique<CDlgProgress>();
        dlg->SetRange(0, int(itemNos.size()));
        (void)dlg->Create(this);
    }
    const ItemChanges changes
        = itemops::RemakeThumbnails(CurrentAlbumAccess(true), itemNos, [&dlg](int done) {
              if (!dlg)
                  return true;
              dlg->SetPos(done - 1);
              return !dlg->CheckCancel();
          });
    if (dlg)
        dlg->DestroyWindow();
    // The entries take their rows and the views their new thumbnails; the
    // preview shows the last item done.
    Context().Apply(changes, CurrentAfter::LastChanged);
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
    (void)image.Info().ReadFileInfo(ItemFilePath(dir, item), 1, 0); // an unreadable file preselects no format
    CDlgFileConvert dlg(this);
    dlg.m_nFormat = image.Info().InfoFormat();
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
