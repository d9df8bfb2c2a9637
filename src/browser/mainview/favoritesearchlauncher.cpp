/*
 * Searches the current album for items with the chosen favourite tags and shows the hits under the
 * search-results node. The album is opened again as a search target, the hits are recorded in its
 * database, and only then is the results node displayed, so this order must stay. A failure closes
 * the desktop and shows an empty pane.
 */
#include "browser/mainview/favoritesearchlauncher.h"

#include "browser/datapane/datapanehost.h"
#include "browser/datapane/datashowpane.h"
#include "browser/operations/favoritehits.h"
#include "browser/operations/itemchanges.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"

namespace {

bool IsAlbumKind(int kind)
{
    return kind == NK_LOCAL_ALBUM || kind == NK_NETWORK_ALBUM || kind == NK_REMOVABLE_ALBUM;
}

} // namespace

void SearchFavorites(CDataShowPane& pane)
{
    MainFrameSettings& s = pane.Frame().Settings();
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    // A calendar day stands for its album.
    if (s.m_bCalendarView && kind != NK_NONE && kind != NK_SEARCH_RESULT)
        kind = (kind & ~0xFF00) | (((((kind >> 8) & 0xC1) | 0x01)) << 8);
    // In the calendar view 4114 (0x1012) has become 0x0112 by now, the high byte reduced to its
    // album form. A kind that is still no album returns before the list is touched.
    if (!IsAlbumKind(kind))
        return;

    g_ItemArray.RemoveAll();
    pane.RemoveAllItemViews();
    // A list that breaks off shows the hits recorded so far.
    if (!g_DesktopManager.OpenDesktop(kind, number, true)
        || itemops::RecordFavoriteHits(
               CurrentAlbumAccess(false).db, quint32(s.SelectSearchTag), s.TagSearch == 0)
            == itemops::FavoriteHits::NotRun) {
        // The old items are already gone, so an empty node is displayed to match.
        g_DesktopManager.CloseDesktop(NK_NONE);
        pane.RedisplayItems(FolderData(), 1, 0, false, -1, nullptr);
        return;
    }

    s.SearchProcType = 1;
    IDataPaneHost& host = pane.Host();
    host.ShowSourceImage(QString());
    g_DesktopManager.ClearSimrelDir();

    FolderData results;
    results.Kind = NK_SEARCH_RESULT;
    pane.RedisplayItems(results, 1, 0, false, -1, nullptr);
    if (IDesktopTree* tree = host.Tree())
        tree->SelectSearchResults();
    host.RelayoutPanes();
    if (s.m_bCalendarView)
        host.LeaveCalendar();
}
