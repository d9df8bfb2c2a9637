// Commands that change what the album records about the selected items without
// touching their pictures: favourite marks, one shooting date for all, and
// numbered titles.
#include "browser/context/browsercontext.h"
#include "browser/context/showchanges.h"
#include "browser/datapane/datashowpane.h"
#include "browser/dialogs/dlgfavoriteregist.h"
#include "browser/dialogs/dlgrenameall.h"
#include "browser/dialogs/dlgshotdateall.h"
#include "browser/dialogs/shotdatecheck.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/operations/itemmarks.h"
#include "browser/operations/shotdates.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifupdate.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/services/movieplayer.h"
#include "store/sidefiles/sidefiles.h"

#include <array>

namespace {

// The rows of the shown entries at these indices.
std::vector<ItemData> EntriesAt(const std::vector<int>& indices)
{
    std::vector<ItemData> items;
    for (const int index : indices)
        if (const ItemEntry* entry = g_ItemArray.GetAt(index))
            items.push_back(entry->Item);
    return items;
}

} // namespace

void CDataShowPane::RegisterFavorites()
{
    const std::vector<int> indices = SelectedIndices();
    if (indices.empty())
        return;
    const std::vector<ItemData> items = EntriesAt(indices);
    const std::array<int, 6> before = itemops::FavoriteMarksOf(items);
    CDlgFavoriteRegist dlg;
    dlg.m_nState = before;
    if (dlg.DoModal() != IDOK || dlg.m_nState == before)
        return;
    const ItemChanges changes = itemops::SetFavoriteMarks(CurrentAlbumAccess(false).db, items, dlg.m_nState);
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    // The entries take the marks written; the views (tag icons among them) follow.
    Context().Apply(changes);
}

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
    ItemChanges changes
        = itemops::SetShootingDates(itemops::CurrentShotDateAccess(), EntriesAt(indices), date);
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    const bool calendar = m_frame.Settings().m_bCalendarView != 0;
    if (calendar) {
        // The calendar shows the items of one day: an item dated away leaves it.
        const ItemFilterData day = CalendarDayFilter();
        for (const ItemData& row : changes.changed)
            if (row.ItemDateTime < day.from || day.to < row.ItemDateTime)
                changes.removed.append(row.ItemNo);
    }
    ShowItemChanges(Context(), changes);
    if (calendar) {
        // The preview's item left the day: the first of the day takes its place.
        CBrowserContext& context = Context();
        if (context.CurrentIndex() < 0 && g_ItemArray.GetSize() > 0)
            context.SetCurrentItem(0);
        m_host.RenewCalendarDays(true, false);
    }
}

void CDataShowPane::ChangeTitlesBatch()
{
    CDlgRenameAll dlg;
    dlg.m_nMaxTitleBytes = 245;
    if (dlg.DoModal() != IDOK)
        return;
    if (ShowMessage(QStringLiteral("この処理を行うと元のタイトルに戻すことができません。よろしいですか？"),
            itemops::kTitlesBatchCaption, MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    WaitCursor wait;
    const std::vector<int> indices = SelectedIndices();
    if (indices.empty())
        return;
    if (CPreviewPane* preview = Preview())
        preview->Movie().Close();
    const MainFrameSettings& s = m_frame.Settings();
    const ItemChanges changes = itemops::ChangeTitlesBatch(CurrentAlbumAccess(false), EntriesAt(indices),
        {s.RenameAllStr, s.RenameAllPlace, s.RenameAllStartNum});
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    // The renamed entries change in place, keeping the selection; the preview
    // shows its item again from its new file.
    Context().Apply(changes, CurrentAfter::ShownAgain);
}
