#include "correction/originals/originalcommands.h"

#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "correction/dialogs/dlgrevertoriginal.h"
#include "correction/originals/firstversionrestore.h"
#include "correction/save/shownitems.h"
#include "shell/mainframe/cmdui.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"
#include "store/services/movieplayer.h"

namespace {

const QString kRestoreCaption = QStringLiteral("オリジナルに戻す");
const QString kDeleteCaption = QStringLiteral("オリジナル削除");

CMainView* View()
{
    return dynamic_cast<CMainView*>(MainFrame().GetMainView());
}

std::vector<ItemData> SelectedItems()
{
    std::vector<ItemData> out;
    CMainView* view = View();
    if (!view || !view->DataPane())
        return out;
    for (const int index : view->DataPane()->SelectedIndices()) {
        const ItemEntry* entry = g_ItemArray.GetAt(index);
        if (entry && !entry->IsStack)
            out.push_back(entry->Item);
    }
    return out;
}

bool IsPictureOrVideo(const ItemData& item)
{
    return item.ItemType == IT_PICTURE || item.ItemType == IT_VIDEO;
}

bool IsGroupRootOrNone(int kind)
{
    return kind == NK_NONE || kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT;
}

QString CurrentAlbumPath(int* kind, bool* searchShown)
{
    int number = 0;
    *searchShown = g_DesktopManager.GetCurrentDesktop(kind, &number);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(*kind, number);
    return entry ? entry->Path : QString();
}

} // namespace

bool RestoreOriginalsEnabled(const std::vector<ItemData>& selected)
{
    return std::any_of(selected.begin(), selected.end(),
        [](const ItemData& item) { return IsPictureOrVideo(item) && HasFirstVersion(item.ItemNo); });
}

bool DeleteOriginalsEnabled(int currentKind, bool searchShown, int selectedKind, const QString& dbPath)
{
    if (IsGroupRootOrNone(currentKind) || currentKind == 32768 || searchShown)
        return false;
    if (selectedKind != NK_LOCAL_ALBUM && selectedKind != NK_NETWORK_ALBUM
        && selectedKind != NK_REMOVABLE_ALBUM)
        return false;
    return AlbumHasFirstVersions(dbPath);
}

void OnUpdateRestoreOriginals(CCmdUI& ui)
{
    ui.Enable(RestoreOriginalsEnabled(SelectedItems()));
}

void OnRestoreOriginals()
{
    const std::vector<ItemData> selected = SelectedItems();
    if (std::none_of(selected.begin(), selected.end(), IsPictureOrVideo)) {
        ShowMessage(QStringLiteral("オリジナルに戻すファイル対象がありません。"), kRestoreCaption);
        return;
    }
    CDlgRevertOriginal dlg(MainWindow());
    for (const ItemData& item : selected)
        if (IsPictureOrVideo(item) && HasFirstVersion(item.ItemNo))
            dlg.m_auWorkItemsA.push_back(quint32(item.ItemNo));
    if (dlg.m_auWorkItemsA.empty()) {
        ShowMessage(
            QStringLiteral("選択したファイルはオリジナルファイルを持っていません。"), kRestoreCaption);
        return;
    }
    CMainView* view = View();
    CPreviewPane* preview = view ? view->Preview() : nullptr;
    // A shown video may be the file that moves.
    const int previewIndex = preview ? preview->GetCurrentItemIndex() : -1;
    const ItemEntry* previewEntry = g_ItemArray.GetAt(previewIndex);
    const bool previewVideo = previewEntry && previewEntry->Item.ItemType == IT_VIDEO;
    if (preview) {
        (void)preview->Movie().Close();
        preview->Movie().Widget()->hide();
    }
    (void)dlg.DoModal();
    // The restored rows (another extension, the blur values reset) go into
    // the shown list; the views repaint those entries alone.
    ApplyToShownItems(dlg.m_changes);
    // The previewed file may have been replaced, and a video was closed.
    if (preview && (previewVideo || !dlg.m_changes.empty()) && previewIndex >= 0
        && previewIndex < g_ItemArray.GetSize())
        preview->SelectItem(true, previewIndex);
}

void OnUpdateDeleteOriginals(CCmdUI& ui)
{
    int kind = 0;
    bool searchShown = false;
    const QString dbPath = CurrentAlbumPath(&kind, &searchShown);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    ui.Enable(DeleteOriginalsEnabled(kind, searchShown, node.Kind, dbPath));
}

void OnDeleteOriginals()
{
    int kind = 0;
    bool searchShown = false;
    const QString dbPath = CurrentAlbumPath(&kind, &searchShown);
    if (IsGroupRootOrNone(kind) || kind == 32768 || searchShown) {
        ShowMessage(QStringLiteral("対象となるアルバムを指定してください。"), kDeleteCaption);
        return;
    }
    if (!AlbumHasFirstVersions(dbPath)) {
        ShowMessage(QStringLiteral("このアルバムにはオリジナルファイルがありません。"), kDeleteCaption);
        return;
    }
    if (ShowMessage(QStringLiteral("アルバム単位でオリジナルデータを削除します。\nよろしいですか？"),
            kDeleteCaption, MB_YESNO)
        != IDYES)
        return;
    // What cannot be deleted stays and is found again by the next use.
    (void)DeleteAlbumFirstVersions(dbPath);
}
