// Duplicating items into their own folder ("のコピー", "のコピーその2" ...).
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/operations/duplicateitem.h"
#include "platform/imaging/formattables.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "shell/progress/dlgcopyprogress.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/copyfileprogress.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"

#include <memory>

// A stack is duplicated with all its pages whichever menu asks.
extern const ItemCommandRow kDuplicateCommand{
    {{cmd::Duplicate}, {cmd::CellDuplicate}, {cmd::ListDuplicate}, {cmd::ListDuplicateAllPages}},
    itemcmd::Duplicate};

namespace itemcmd {

void Duplicate(CDataShowPane& pane, int)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return;
    const std::vector<int> indices = pane.SelectedIndices();
    IBrowserFrame& frame = pane.Frame();
    BringMainWindowToFront();
    frame.BeginModalState();
    {
        CDlgCopyProgress dlg;
        dlg.SetOperation(1);
        dlg.SetTexts(QString(), QString());
        (void)dlg.Create(frame.Window()); // without the window the duplicates run all the same
        // The copies join the shown list together: the views take their
        // places once.
        ItemChanges copies;
        for (const int index : indices)
            if (DuplicateEntry(pane, &dlg, index, false, &copies))
                break;
        pane.Context().Apply(copies);
        frame.EndModalState();
        BringMainWindowToFront();
        dlg.DestroyWindow();
    }
}

void DuplicateAllPages(CDataShowPane& pane, int index)
{
    Duplicate(pane, index);
}

void DuplicatePage(CDataShowPane& pane, int index)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return;
    (void)DuplicateEntry(pane, nullptr, index, true, nullptr); // one item: nothing follows it
}

bool DuplicateEntry(CDataShowPane& pane, ICopyProgress* dlg, int index, bool onePage, ItemChanges* pending)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return true;
    const ItemEntry* entry = pane.Context().Items().GetAt(index);
    if (!entry)
        return false;
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    if (node.ReadOnly || (album && album->ReadOnly)) {
        ShowMessage(QStringLiteral("このメディアは書き込みできません。"), itemops::kDuplicateCaption,
            MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    const ItemChanges changes = itemops::DuplicateItem(
        CurrentAlbumAccess(true), entry->Item, {onePage, pane.Frame().Settings().FolderItemLimit(), dlg});
    for (const ItemMessage& m : changes.messages) {
        BringMainWindowToFront();
        ShowMessage(m.text, m.caption, m.flags);
    }
    if (changes.reload) {
        // The folder read again holds the copies collected so far too.
        pane.ReloadAfterItemChange(-1);
        if (pending)
            *pending = ItemChanges();
    } else if (!changes.inserted.empty()) {
        if (dlg)
            dlg->SetTexts(QString(), QStringLiteral("表示更新処理中"));
        // The copy's entry is appended; the views add its element.
        if (pending)
            pending->Append(changes);
        else
            pane.Context().Apply(changes);
    }
    return changes.stopped;
}

} // namespace itemcmd
