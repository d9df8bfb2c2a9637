// The delete command: the selection is read from the context and checked here,
// the operation trashes the files and deletes the rows, and the context takes
// what it removed; the views follow the list.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datapanehost.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/operations/deleteitems.h"
#include "browser/preview/previewpane.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/movieplayer.h"

// The main menu's, the cell menu's and the list menu's delete, and the Delete
// keys of the views and the preview: the selection goes.
extern const ItemCommandRow kDeleteCommand{
    {{cmd::Delete}, {cmd::CellDelete}, {cmd::ListDelete}}, itemcmd::Delete};

namespace itemcmd {

void Delete(CDataShowPane& pane, int)
{
    WaitCursor wait;
    // A stack counts as selected too: it is deleted with its pages.
    const std::vector<int> selected = pane.Context().SelectedIndices();
    if (selected.empty()) {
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
    DeleteItems(pane, selected);
}

void DeleteItems(CDataShowPane& pane, const std::vector<int>& indices)
{
    CBrowserContext& context = pane.Context();
    const CItemPtrArray& items = context.Items();
    // A video shown in the preview holds its file open.
    CPreviewPane* preview = pane.Preview();
    if (preview)
        preview->Movie().Close();
    // A video the preview showed is shown again when its item stays.
    const ItemEntry* shown = items.GetAt(context.CurrentIndex());
    const CurrentAfter after
        = shown && shown->Item.ItemType == IT_VIDEO ? CurrentAfter::ShownAgain : CurrentAfter::Follow;

    std::vector<ItemData> doomed;
    for (const int index : indices)
        if (const ItemEntry* entry = items.GetAt(index))
            doomed.push_back(entry->Item);
    const ItemChanges changes = itemops::DeleteItems(CurrentAlbumAccess(true), doomed);
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    if (changes.stopped) {
        context.Apply({}, after);
        return;
    }
    // The preview keeps its item; one that went gives way to the first.
    if (changes.reload)
        pane.ReloadAfterItemChange(-1);
    else
        context.Apply(changes, after);
    // The bars are kept while the preview still shows an item of the day; a
    // day left without items has its own bar counted again, which removes it.
    const bool dayStillShown = preview && preview->GetCurrentItemIndex() >= 0;
    pane.Host().RenewCalendarDays(dayStillShown, !dayStillShown);
}

} // namespace itemcmd
