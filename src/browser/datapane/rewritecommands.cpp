// The commands that rewrite items or their thumbnails, one row each: export,
// rotation, encryption, the thumbnail refresh, the hidden format conversion and
// the hidden item details. The dialogs run here or in the commands' own
// classes, the files and rows change in the operations; what they return goes
// to the browser's context, and the views follow the list.
#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/context/showchanges.h"
#include "browser/datapane/datapanehost.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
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
#include "shell/mainframe/commandids.h"
#include "shell/progress/dlgprogress.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"

#include <memory>
#include <optional>

// The main menu's and the menus' export, encryption and turns take the
// selection, the preview menu's export and turns the item it was opened for;
// the thumbnail refresh the selection too, whether or not an item has the
// focus (a right click, a band or a select-all leaves none); the debug menu's
// commands their menu's item.
extern const ItemCommandRow kExportCommand{
    {{cmd::Export}, {cmd::CellExport}, {cmd::ListExport}, {cmd::PreviewExport, ItemFrom::MenuItem}},
    itemcmd::Export};
extern const ItemCommandRow kEncryptCommand{
    {{cmd::Encrypt}, {cmd::CellEncrypt}, {cmd::ListEncrypt}}, itemcmd::Encrypt};
extern const ItemCommandRow kDecryptCommand{
    {{cmd::Decrypt}, {cmd::CellDecrypt}, {cmd::ListDecrypt}}, itemcmd::Decrypt};
extern const ItemCommandRow kRotateRightCommand{
    {{cmd::RotateRight}, {cmd::CellRotateRight}, {cmd::PreviewRotateRight, ItemFrom::MenuItem}},
    itemcmd::RotateRight};
extern const ItemCommandRow kRotate180Command{
    {{cmd::Rotate180}, {cmd::CellRotate180}, {cmd::PreviewRotate180, ItemFrom::MenuItem}},
    itemcmd::Rotate180};
extern const ItemCommandRow kRotateLeftCommand{
    {{cmd::RotateLeft}, {cmd::CellRotateLeft}, {cmd::PreviewRotateLeft, ItemFrom::MenuItem}},
    itemcmd::RotateLeft};
extern const ItemCommandRow kRefreshThumbnailsCommand{{{cmd::RefreshThumbnail}}, itemcmd::RefreshThumbnails};
extern const ItemCommandRow kConvertFormatCommand{
    {{cmd::CellConvertFormat, ItemFrom::MenuItem}}, itemcmd::ConvertFormat};
extern const ItemCommandRow kDebugDetailsCommand{
    {{cmd::CellDebugDetails, ItemFrom::MenuItem}}, itemcmd::ShowDebugDetails};

namespace {

// The numbers of the shown items at the indices.
std::vector<qint32> ItemNosAt(const CBrowserContext& context, const std::vector<int>& indices)
{
    std::vector<qint32> itemNos;
    for (const int i : indices)
        if (const ItemEntry* entry = context.Items().GetAt(i))
            itemNos.push_back(entry->Item.ItemNo);
    return itemNos;
}

void RemakeThumbnails(CDataShowPane& pane);

} // namespace

namespace itemcmd {

void RotateItems(CDataShowPane& pane, int angle, int index)
{
    if (!pane.IsThumbnailViewActive())
        return;
    QList<qint32> items;
    for (const int i : index < 0 ? pane.SelectedIndices() : std::vector<int>{index})
        if (const ItemEntry* entry = pane.Context().Items().GetAt(i))
            items.append(entry->Item.ItemNo);
    CPreviewPane* preview = pane.Preview();
    const ItemChanges changes = CItemRotation(pane.Frame(), [preview] {
        return preview ? &preview->Movie() : nullptr;
    }).Run(angle, items);
    // The turned entries change in place: the cells take their new shapes and
    // the preview reads its item's file again.
    ShowItemChanges(pane.Context(), changes);
}

void ExportItems(CDataShowPane& pane, int index)
{
    // Items by number: a dialog's message loop may run a reload of the array.
    const std::vector<int> indices = index < 0 ? pane.SelectedIndices() : std::vector<int>{index};
    CItemExport(pane.Frame(), pane.Host().Widget()).Run(ItemNosAt(pane.Context(), indices));
}

void EncryptItems(CDataShowPane& pane, bool decrypt)
{
    IDataPaneHost& host = pane.Host();
    CItemEncryption run(host.Widget(), pane.Frame().Window(), decrypt);
    const std::optional<ItemChanges> changes
        = run.Run(ItemNosAt(pane.Context(), pane.SelectedIndices()), [&host] { host.ReleasePreviewFile(); });
    if (!changes)
        return;
    // The rewritten entries change in place (an encrypted picture shows its
    // icon, a decrypted one its new thumbnail); the preview, which let go of its
    // file, shows the first selected item again.
    CBrowserContext& context = pane.Context();
    context.Apply(*changes);
    if (const ItemEntry* first = context.Items().GetAt(host.FirstSelectedIndex()))
        context.ShowItem(first->Item.ItemNo);
    else
        context.SetCurrentItem(-1);
}

} // namespace itemcmd

namespace {

void RemakeThumbnails(CDataShowPane& pane)
{
    if (pane.IsSelectedOfKind(FK_ALL_KINDS) == 0)
        return;
    const std::vector<qint32> itemNos = ItemNosAt(pane.Context(), pane.SelectedIndices());
    std::unique_ptr<CDlgProgress> dlg;
    if (itemNos.size() > 1) {
        dlg = std::make_unique<CDlgProgress>();
        dlg->SetRange(0, int(itemNos.size()));
        (void)dlg->Create(&pane);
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
    pane.Context().Apply(changes, CurrentAfter::LastChanged);
}

} // namespace

namespace itemcmd {

void ConvertFormat(CDataShowPane& pane, int index)
{
    const ItemEntry* entry = pane.Context().Items().GetAt(index);
    if (!entry)
        return;
    const ItemData item = entry->Item;
    const AlbumAccess album = CurrentAlbumAccess(true);
    QString dir;
    if (!album.folderDir(item.FolderNo, &dir))
        return;

    CLeadEx image;
    (void)image.Info().ReadFileInfo(ItemFilePath(dir, item), 1, 0); // an unreadable file preselects no format
    CDlgFileConvert dlg(&pane);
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
        pane.Frame().Window()->activateWindow();
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    // The preview and the status bar read the converted file.
    ShowItemChanges(pane.Context(), changes);
}

void ShowDebugDetails(CDataShowPane& pane, int index)
{
    const ItemEntry* entry = pane.Context().Items().GetAt(index);
    if (!entry)
        return;
    CDlgDebugInfo dlg(&pane);
    dlg.m_strItemNo = QString::number(entry->Item.ItemNo);
    dlg.m_strItemType = QString::number(entry->Item.ItemType);
    dlg.m_strFolderNo = QString::number(entry->Item.FolderNo);
    (void)dlg.DoModal();
}

void Export(CDataShowPane& pane, int index)
{
    ExportItems(pane, index);
}

void Encrypt(CDataShowPane& pane, int)
{
    EncryptItems(pane, false);
}

void Decrypt(CDataShowPane& pane, int)
{
    EncryptItems(pane, true);
}

void RotateLeft(CDataShowPane& pane, int index)
{
    RotateItems(pane, 270, index);
}

void Rotate180(CDataShowPane& pane, int index)
{
    RotateItems(pane, 180, index);
}

void RotateRight(CDataShowPane& pane, int index)
{
    RotateItems(pane, 90, index);
}

void RefreshThumbnails(CDataShowPane& pane, int)
{
    pane.Saved().SaveSelection();
    RemakeThumbnails(pane);
    pane.Saved().RestoreSelection();
}

} // namespace itemcmd
