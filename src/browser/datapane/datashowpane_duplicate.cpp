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

void CDataShowPane::DuplicateSelection()
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return;
    const std::vector<int> indices = SelectedIndices();
    BringMainWindowToFront();
    m_frame.BeginModalState();
    {
        CDlgCopyProgress dlg;
        dlg.SetOperation(1);
        dlg.SetTexts(QString(), QString());
        (void)dlg.Create(m_frame.Window()); // without the window the duplicates run all the same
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
    if (node.ReadOnly || (album && album->ReadOnly)) {
        ShowMessage(QStringLiteral("このメディアは書き込みできません。"), itemops::kDuplicateCaption,
            MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    const ItemChanges changes = itemops::DuplicateItem(
        CurrentAlbumAccess(true), entry->Item, {onePage, m_frame.Settings().FolderItemLimit(), dlg});
    for (const ItemMessage& m : changes.messages) {
        BringMainWindowToFront();
        ShowMessage(m.text, m.caption, m.flags);
    }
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
    if (newItemNo)
        *newItemNo = 0;
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return false;
    CdbDatabase& db = g_DesktopManager.m_db;
    const ItemData item = entry->Item;
    int newNo = 0;
    if (!db.CopyItemRecords(item.ItemNo, item.FolderNo, newTitle, nullptr, newNo) || newNo <= 0)
        return false;
    ItemData copy;
    copy.ItemNo = newNo;
    if (!db.GetItem(copy))
        return false;
    if (!ext.isEmpty() && ext != copy.Ext) {
        copy.Ext = ext;
        if (!db.UpdateItem(CdbDatabase::UPD_TITLE, copy)) {
            // A row naming a file that is not there would be worse than none.
            (void)db.DeleteItem(newNo); // its own rows, just made
            return false;
        }
    }
    if (newItemNo)
        *newItemNo = newNo;
    (void)db.SetThumbPos({newNo, 0, 0}); // without a row it is placed all the same
    ThumbData thumb;
    bool found = false;
    thumb.ItemNo = newNo;
    if (!db.GetThumbnail(thumb, found) || !found) {
        thumb = ThumbData();
        thumb.ItemNo = newNo;
    }
    auto added = std::make_unique<ItemEntry>();
    added->Item = copy;
    const int at = int(g_ItemArray.GetSize());
    (void)g_ItemArray.SetAtGrow(at, std::move(added));
    AddItemView(at, &thumb, 0, 0, 0, 0, 0);
    return true;
}
