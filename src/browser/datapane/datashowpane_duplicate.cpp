// Duplicating items into their own folder ("のコピー", "のコピーその2" ...), and
// registering a copy whose file another part of the program wrote.
#include "browser/datapane/datashowpane.h"
#include "browser/operations/duplicateitem.h"
#include "platform/imaging/formattables.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/progress/dlgcopyprogress.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/copyfileprogress.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"

#include <memory>

// Makes copies of items and adds their entries to the shown list. DuplicateSelection and
// DuplicatePage both run DuplicateEntry, which asks the operation for the copy, shows its messages
// and updates the list; its result tells the loop whether to stop. AddItemCopy is a separate way
// in, for a file that already exists and only needs registering. Search results are refused on the
// duplicate paths, because a copy goes into a folder.
void CDataShowPane::DuplicateSelection()
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return;
    // Taken once before the loop, so the entries appended for the copies are not duplicated in
    // turn.
    const std::vector<int> indices = SelectedIndices();
    BringMainWindowToFront();
    // Must be matched by EndModalState below; nothing between the two returns early.
    m_frame.BeginModalState();
    {
        CDlgCopyProgress dlg;
        dlg.SetOperation(1);
        dlg.SetTexts(QString(), QString());
        (void)dlg.Create(m_frame.Window()); // without the window the duplicates run all the same
        // Each entry is added without arranging, and the views are arranged once after the loop:
        // five selected items mean five additions and one arrangement. True from DuplicateEntry
        // ends the loop.
        for (const int index : indices)
            if (DuplicateEntry(&dlg, index, false, true, false))
                break;
        ArrangeItemViews(0, 1);
        m_frame.EndModalState();
        BringMainWindowToFront();
        dlg.DestroyWindow();
    }
}

void CDataShowPane::DuplicatePage(int index)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return;
    (void)DuplicateEntry(nullptr, index, true, true, true); // one item: nothing follows it
}

// True means the caller should stop, not that the copy succeeded. An index without an entry
// returns false, so a loop goes on with the next one.
bool CDataShowPane::DuplicateEntry(ICopyProgress* dlg, int index, bool onePage, bool addView, bool arrange)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return true;
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return false;
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    // Returning true here also keeps the message from appearing once for every selected item.
    if (node.ReadOnly || (album && album->ReadOnly)) {
        ShowMessage(QStringLiteral("このメディアは書き込みできません。"), itemops::kDuplicateCaption,
            MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    const ItemChanges changes = itemops::DuplicateItem(
        CurrentAlbumAccess(true), entry->Item, {onePage, m_frame.Settings().FolderItemLimit(), dlg});
    // Messages are shown before the result is looked at, so they also appear when the operation
    // stopped.
    for (const ItemMessage& m : changes.messages) {
        BringMainWindowToFront();
        ShowMessage(m.text, m.caption, m.flags);
    }
    // A reload takes precedence over adding the entry, since it reads the list anew anyway.
    if (changes.reload) {
        ReloadAfterItemChange(-1);
    } else if (addView && !changes.inserted.empty()) {
        if (dlg)
            dlg->SetTexts(QString(), QStringLiteral("表示更新処理中"));
        // The copy's entry is appended; the views add its element.
        ApplyItemChanges(g_ItemArray, changes);
        if (arrange)
            ArrangeItemViews(0, 1);
    }
    return changes.stopped;
}

bool CDataShowPane::AddItemCopy(int index, qint32* newItemNo, const QString& newTitle, const QString& ext)
{
    // Zeroed first, so each failure below leaves 0 for the caller. The pointer may be null.
    if (newItemNo)
        *newItemNo = 0;
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return false;
    const ItemChanges changes
        = itemops::RegisterItemCopy(CurrentAlbumAccess(false).db, entry->Item, newTitle, ext);
    if (changes.inserted.empty())
        return false;
    if (newItemNo)
        *newItemNo = changes.inserted.front().ItemNo;
    // The copy's entry is appended; its cell reads the copied thumbnail row.
    ApplyItemChanges(g_ItemArray, changes);
    return true;
}
