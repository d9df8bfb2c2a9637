// Commands that change what the album records about the selected items without
// touching their pictures: favourite marks, one shooting date for all, and
// numbered titles.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/dialogs/dlgfavoriteregist.h"
#include "browser/dialogs/dlgrenameall.h"
#include "browser/dialogs/dlgshotdateall.h"
#include "browser/dialogs/shotdatecheck.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "shell/mainframe/mainframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifupdate.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/services/movieplayer.h"
#include "store/sidefiles/sidefiles.h"

#include <array>

namespace {

// Applies one change to each selected item: mark bits, a date, or a numbered title, the last of
// which also renames the file. Each command shows its dialog, edits a copy of the item's data,
// writes it to the database and takes it over in memory only when that succeeded. An item that
// fails is skipped and the rest go on. Afterwards the views are repainted or rebuilt, with the
// selection saved and restored around a direct rebuild.
constexpr quint32 kTagBit[6]{0x10, 0x20, 0x40, 0x80, 0x100, 0x200};

bool Exists(const QString& path)
{
    return CheckPathExists(path) == 0;
}

} // namespace

// The dialog works on one state per mark for the whole selection, and the result is then applied
// to each item by itself.
void CDataShowPane::RegisterFavorites()
{
    const std::vector<int> indices = SelectedIndices();
    if (indices.empty())
        return;
    // Per mark: 0 when no selected item carries it, 1 when all do, 2 when they differ. With set,
    // set, clear, the first item gives 1 and the third turns it into 2, where it stays.
    std::array<int, 6> before{};
    for (size_t k = 0; k < 6; ++k) {
        for (size_t i = 0; i < indices.size(); ++i) {
            const bool carries = (g_ItemArray.GetAt(indices[i])->Item.ExtFlag & kTagBit[k]) != 0;
            if (i == 0)
                before[k] = carries ? 1 : 0;
            else if ((before[k] == 1 && !carries) || (before[k] == 0 && carries))
                before[k] = 2;
        }
    }
    CDlgFavoriteRegist dlg;
    dlg.m_nState = before;
    if (dlg.DoModal() != IDOK)
        return;
    CdbDatabase& db = g_DesktopManager.m_db;
    for (const int index : indices) {
        ItemEntry* entry = g_ItemArray.GetAt(index);
        if (!entry)
            continue;
        ItemData item = entry->Item;
        // State 2 matches neither branch, so a mixed mark the user left alone keeps each item's
        // own bit.
        for (size_t k = 0; k < 6; ++k) {
            if (dlg.m_nState[k] == 0)
                item.ExtFlag &= ~kTagBit[k];
            else if (dlg.m_nState[k] == 1)
                item.ExtFlag |= kTagBit[k];
        }
        // Items that already have the wanted marks cost no database write.
        if (item.ExtFlag == entry->Item.ExtFlag)
            continue;
        if (!db.UpdateItem(CdbDatabase::UPD_EXTFLAG, item))
            continue; // the entry keeps what the album holds
        entry->Item.ExtFlag = item.ExtFlag;
    }
    // A rebuild is needed only when a state changed and the view shows the mark icons.
    if (dlg.m_nState != before && ShowFlag(SF_TAGICON)) {
        SaveSelection();
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        RedisplayItems(node, 0, 0, false, -1, nullptr);
        RestoreSelection();
    }
}

// Gives all selected items the same date. The selection is read after the dialog closes, so an
// empty one is noticed only then.
void CDataShowPane::SetShootingDates()
{
    CDlgShotDateAll dlg;
    if (dlg.DoModal() != IDOK)
        return;
    const std::vector<int> indices = SelectedIndices();
    if (indices.empty())
        return;
    const COleDateTime date = ShotDateOf(
        dlg.m_strYear, dlg.m_strMonth, dlg.m_strDay, dlg.m_strHour, dlg.m_strMinute, dlg.m_strSecond);
    CdbDatabase& db = g_DesktopManager.m_db;
    for (const int index : indices) {
        ItemEntry* entry = g_ItemArray.GetAt(index);
        if (!entry)
            continue;
        FolderData folder;
        folder.FolderNo = entry->Item.FolderNo;
        g_DesktopManager.CompleteFolderData(folder);
        // Inside this switch, continue moves on to the next item, while break leaves only the
        // switch and lets the update run.
        switch (folder.Kind) {
        case NK_LOCAL_ALBUM:
        case NK_LOCAL_FOLDER:
        case NK_NETWORK_ALBUM:
        case NK_NETWORK_FOLDER:
            // The path itself is not wanted; the call only establishes that the folder can be
            // resolved.
            if (g_DesktopManager.GetFolderPath(folder, nullptr, false) != FP_OK)
                continue;
            break;
        case NK_REMOVABLE_ALBUM:
        case NK_REMOVABLE_FOLDER:
            // The date lives in the album: the medium need not be there.
            if (!g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, folder.DesktopNo))
                continue;
            break;
        default:
            continue;
        }
        ItemData item = entry->Item;
        item.ItemDateTime = date;
        if (!db.UpdateItem(CdbDatabase::UPD_DATE, item))
            continue; // the entry keeps what the album holds
        entry->Item.ItemDateTime = date;
        // Runs after the row is stored and takes the item that already carries the new date; its
        // outcome does not affect the row.
        SetItemExifDate(g_DesktopManager, AlbumKindOfNode(folder.Kind), folder.DesktopNo, item);
    }
    // A new date can move an item to another day, so the calendar view needs its items and its day
    // marks renewed. The other views keep their items and are only repainted.
    if (m_frame.Settings().m_bCalendarView) {
        ReloadAfterItemChange(-1);
        RenewCalendarDays(true);
    } else if (IsThumbnailViewActive()) {
        m_thumbWnd->viewport()->update();
    } else if (IsListViewActive()) {
        for (const int index : indices)
            m_listCtrl->UpdateRow(index);
    }
}

// Renames in two passes, because a wanted name may still belong to another selected item. If
// "P2.jpg" is to become "P1.jpg" and "P1.jpg" to become "P2.jpg", the first moves to "P1.jpgxxx",
// the second takes the freed "P2.jpg", and the second pass drops the "xxx".
void CDataShowPane::ChangeTitlesBatch()
{
    CDlgRenameAll dlg;
    dlg.m_nMaxTitleBytes = 245;
    if (dlg.DoModal() != IDOK)
        return;
    if (ShowMessage(QStringLiteral("この処理を行うと元のタイトルに戻すことができません。よろしいですか？"),
            QStringLiteral("タイトルの一括変更"), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    WaitCursor wait;
    const std::vector<int> indices = SelectedIndices();
    if (indices.empty())
        return;
    if (CPreviewPane* preview = Preview())
        preview->Movie().Close();

    // Every selected item with its folder: each is renamed in its own folder.
    struct Target {
        ItemData item;
        QString dir; // with a trailing "/"
        QString path; // where its file is now
        bool usable = false;
    };
    std::vector<Target> targets;
    for (const int index : indices) {
        const ItemEntry* entry = g_ItemArray.GetAt(index);
        Target t;
        if (entry && entry->Item.ItemType != IT_STACK
            && g_DesktopManager.GetItemFolder(entry->Item.ItemNo, &t.item, &t.dir, false)) {
            t.path = ItemFilePath(t.dir, t.item);
            t.usable = true;
        } else if (entry) {
            t.item = entry->Item;
        }
        // Unusable items keep their place in the list, because the position gives the number: with
        // start number 1 and the second item unusable, the third still gets 3.
        targets.push_back(t);
    }
    if (targets.empty() || !targets.front().usable) {
        ShowMessage(
            QStringLiteral("異常な処理が行われました。タイトルの一括変更処理を行うことができません。"),
            QString(), MB_OK);
        return;
    }

    const MainFrameSettings& s = m_frame.Settings();
    CdbDatabase& db = g_DesktopManager.m_db;
    // The selected item whose file is at that path now; -1 for none.
    auto holder = [&](const QString& path) {
        // Paths are compared as they stand now, so items already renamed in this run are found
        // under their new names.
        for (size_t j = 0; j < targets.size(); ++j)
            if (targets[j].usable && targets[j].path.compare(path, Qt::CaseInsensitive) == 0)
                return int(j);
        return -1;
    };
    std::vector<size_t> parked;
    for (size_t i = 0; i < targets.size(); ++i) {
        Target& t = targets[i];
        if (!t.usable)
            continue;
        const QString ext = u'.' + t.item.Ext;
        const QString numbered
            = CDlgRenameAll::NumberedTitle(s.RenameAllStr, s.RenameAllPlace, s.RenameAllStartNum + int(i));
        QString title = numbered;
        int collides = holder(t.dir + title + ext);
        // The file already bears its numbered name, so there is nothing to do.
        if (collides == int(i))
            continue;
        // The name belongs to a file outside the selection, which will not move away, so a copy
        // suffix is added instead of parking.
        if (collides < 0 && Exists(t.dir + title + ext)) {
            title = numbered + QStringLiteral("のコピー");
            collides = holder(t.dir + title + ext);
            if (collides == int(i))
                continue;
            for (int n = 2; collides < 0 && Exists(t.dir + title + ext); ++n)
                title = numbered + QStringLiteral("のコピーその%1").arg(n);
        }
        // A name another selected item still holds is taken for a moment under
        // a parked name, until that item has moved on.
        const QString target = t.dir + title + ext + (collides >= 0 ? QStringLiteral("xxx") : QString());
        if (!Exists(t.path) || Exists(target))
            continue;
        if (RenameNoReplace(t.path, target) != 0)
            continue;
        ItemData renamed = t.item;
        // The row gets the final title even while the file is parked; the second pass brings the
        // file to it.
        renamed.Title = title;
        if (!db.UpdateItem(CdbDatabase::UPD_TITLE, renamed)) {
            (void)RenameNoReplace(target, t.path); // the row keeps the old name, so the file does too
            continue;
        }
        t.item = renamed;
        // Must follow each rename, or holder would report the old name as still in use to later
        // items.
        t.path = target;
        if (collides >= 0)
            parked.push_back(i);
    }
    // Only the names this run parked come back; a user's own "...xxx" stays.
    for (const size_t i : parked) {
        Target& t = targets[i];
        // Takes off the three letters of "xxx": "P1.jpgxxx" becomes "P1.jpg". The row already has
        // this title, so no database write is needed.
        const QString wanted = t.path.chopped(3);
        if (!Exists(wanted) && RenameNoReplace(t.path, wanted) == 0) {
            t.path = wanted;
            continue;
        }
        // The name was taken meanwhile: the next free copy name, so that the
        // row names a file that is there.
        const QString ext = u'.' + t.item.Ext;
        for (int n = 1; n < 10000; ++n) {
            const QString title = t.item.Title
                + (n == 1 ? QStringLiteral("のコピー") : QStringLiteral("のコピーその%1").arg(n));
            if (Exists(t.dir + title + ext))
                continue;
            // A failed rename ends the search, as the name was free and another number would not
            // help.
            if (RenameNoReplace(t.path, t.dir + title + ext) != 0)
                break;
            ItemData renamed = t.item;
            renamed.Title = title;
            if (db.UpdateItem(CdbDatabase::UPD_TITLE, renamed))
                t.path = t.dir + title + ext;
            else
                (void)RenameNoReplace(t.dir + title + ext, t.path);
            break;
        }
    }

    SaveSelection();
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    CPreviewPane* preview = Preview();
    if (m_frame.Settings().m_bCalendarView) {
        // The calendar view shows a single day, so the rebuild needs that day's filter.
        const ItemFilterData filter = CalendarDayFilter();
        RedisplayItems(node, 0, 0, true, -1, &filter);
    } else {
        RedisplayItems(node, 0, 0, true, -1, nullptr);
    }
    if (preview) {
        const int current = preview->GetCurrentItemIndex();
        // Falls back to the first item when the preview has no current one after the rebuild.
        Context().SetCurrentItem(current >= 0 ? current : 0);
    }
    RestoreSelection();
}
