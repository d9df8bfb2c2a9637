// The commands that change what the album records about the selected items
// without touching their pictures: favourite marks, one shooting date for all,
// and numbered titles.
#include "browser/context/browsercontext.h"
#include "browser/context/showchanges.h"
#include "browser/datapane/datapanehost.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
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
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifupdate.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/services/movieplayer.h"
#include "store/sidefiles/sidefiles.h"

#include <array>

namespace {

// The rows of the shown entries at these indices.
std::vector<ItemData> EntriesAt(const CBrowserContext& context, const std::vector<int>& indices)
{
    std::vector<ItemData> items;
    for (const int index : indices)
        if (const ItemEntry* entry = context.Items().GetAt(index))
            items.push_back(entry->Item);
    return items;
}

} // namespace

// The favourite marks and the numbered titles run at once from the main menu
// (their dialogs open while the command runs); the shooting date is queued as
// the other item commands are.
extern const ItemCommandRow kShootingDatesCommand{{{cmd::ShotDateAll}}, itemcmd::SetShootingDates};

namespace itemcmd {

void RegisterFavorites(CDataShowPane& pane, int)
{
    const std::vector<int> indices = pane.SelectedIndices();
    if (indices.empty())
        return;
    const std::vector<ItemData> items = EntriesAt(pane.Context(), indices);
    const std::array<int, 6> before = itemops::FavoriteMarksOf(items);
    CDlgFavoriteRegist dlg;
    dlg.m_nState = before;
    if (dlg.DoModal() != IDOK || dlg.m_nState == before)
        return;
    const ItemChanges changes = itemops::SetFavoriteMarks(CurrentAlbumAccess(false).db, items, dlg.m_nState);
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    // The entries take the marks written; the views (tag icons among them) follow.
    pane.Context().Apply(changes);
}

void SetShootingDates(CDataShowPane& pane, int)
{
    CDlgShotDateAll dlg;
    if (dlg.DoModal() != IDOK)
        return;
    const std::vector<int> indices = pane.SelectedIndices();
    if (indices.empty())
        return;
    const COleDateTime date = ShotDateOf(
        dlg.m_strYear, dlg.m_strMonth, dlg.m_strDay, dlg.m_strHour, dlg.m_strMinute, dlg.m_strSecond);
    ItemChanges changes = itemops::SetShootingDates(
        itemops::CurrentShotDateAccess(), EntriesAt(pane.Context(), indices), date);
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    const bool calendar = pane.Frame().Settings().m_bCalendarView != 0;
    if (calendar) {
        // The calendar shows the items of one day: an item dated away leaves
        // it, a shown one giving way to the first of the day.
        const ItemFilterData day = pane.CalendarDayFilter();
        for (const ItemData& row : changes.changed)
            if (row.ItemDateTime < day.from || day.to < row.ItemDateTime)
                changes.removed.append(row.ItemNo);
    }
    ShowItemChanges(pane.Context(), changes);
    if (calendar)
        pane.Host().RenewCalendarDays(true, false);
}

void ChangeTitlesBatch(CDataShowPane& pane, int)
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
    const std::vector<int> indices = pane.SelectedIndices();
    if (indices.empty())
        return;
    if (CPreviewPane* preview = pane.Preview())
        preview->Movie().Close();
    const MainFrameSettings& s = pane.Frame().Settings();
    const ItemChanges changes = itemops::ChangeTitlesBatch(CurrentAlbumAccess(false),
        EntriesAt(pane.Context(), indices), {s.RenameAllStr, s.RenameAllPlace, s.RenameAllStartNum});
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    // The renamed entries change in place, keeping the selection; the preview
    // shows its item again from its new file.
    pane.Context().Apply(changes, CurrentAfter::ShownAgain);
}

} // namespace itemcmd
