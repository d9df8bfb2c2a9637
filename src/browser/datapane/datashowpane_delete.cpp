// The delete command of the data pane: the selection is checked here, the
// operation trashes the files and deletes the rows, and the shown list takes
// what it removed; the views follow the list.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/operations/deleteitems.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/movieplayer.h"

void CDataShowPane::DeleteSelection()
{
    WaitCursor wait;
    // A stack counts as selected too: it is deleted with its pages.
    if (SelectedIndices().empty()) {
        ShowMessage(QStringLiteral("データが選択されていません。"), itemops::kDeleteCaption, MB_OK);
        return;
    }
    // The menus are greyed on a read-only album, but the Delete keys of the
    // views and the preview still come here.
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    if (const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(kind, number);
        album && album->ReadOnly) {
        ShowMessage(QStringLiteral("このメディアは書き込みできません。"), itemops::kDeleteCaption,
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    DeleteItems(SelectedIndices());
    if (IsThumbnailViewActive())
        m_thumbWnd->viewport()->update();
}

void CDataShowPane::DeleteItems(const std::vector<int>& indices)
{
    // A video shown in the preview holds its file open.
    CPreviewPane* preview = Preview();
    if (preview)
        preview->Movie().Close();
    CBrowserContext& context = Context();
    const qint32 currentNo = context.CurrentItemNo();
    auto showVideoAgain = [&] {
        const int current = g_ItemArray.IndexOfItemNo(currentNo);
        if (const ItemEntry* e = g_ItemArray.GetAt(current); e && e->Item.ItemType == IT_VIDEO)
            context.SetCurrentItem(current, true);
    };

    std::vector<ItemData> items;
    for (const int index : indices)
        if (const ItemEntry* entry = g_ItemArray.GetAt(index))
            items.push_back(entry->Item);
    const ItemChanges changes = itemops::DeleteItems(CurrentAlbumAccess(true), items);
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    if (changes.stopped) {
        showVideoAgain();
        return;
    }
    if (changes.reload) {
        ReloadAfterItemChange(-1);
    } else {
        ApplyItemChanges(g_ItemArray, changes);
        ArrangeItemViews(0, 1);
        // The preview keeps its item; one that went gives way to the first.
        if (g_ItemArray.IndexOfItemNo(currentNo) >= 0)
            showVideoAgain();
        else
            context.SetCurrentItem(g_ItemArray.GetSize() > 0 ? 0 : -1);
    }
    // The bars are kept while the preview still shows an item of the day; a
    // day left without items has its own bar counted again, which removes it.
    const bool dayStillShown = preview && preview->GetCurrentItemIndex() >= 0;
    m_host.RenewCalendarDays(dayStillShown, !dayStillShown);
}
