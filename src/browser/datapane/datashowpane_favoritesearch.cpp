// The favourites search: the items of the current album that carry the chosen
// favourite marks, listed under the search-results node.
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

void CDataShowPane::ShowFavoriteItems()
{
    MainFrameSettings& s = m_frame.Settings();
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    // A calendar day stands for its album.
    if (s.m_bCalendarView && kind != NK_NONE && kind != NK_SEARCH_RESULT)
        kind = (kind & ~0xFF00) | (((((kind >> 8) & 0xC1) | 0x01)) << 8);
    if (!IsAlbumKind(kind))
        return;

    g_ItemArray.RemoveAll();
    RemoveAllItemViews();
    // A list that breaks off shows the hits recorded so far.
    if (!g_DesktopManager.OpenDesktop(kind, number, true)
        || itemops::RecordFavoriteHits(
               CurrentAlbumAccess(false).db, quint32(s.SelectSearchTag), s.TagSearch == 0)
            == itemops::FavoriteHits::NotRun) {
        g_DesktopManager.CloseDesktop(NK_NONE);
        RedisplayItems(FolderData(), 1, 0, false, -1, nullptr);
        return;
    }

    s.SearchProcType = 1;
    m_host.ShowSourceImage(QString());
    g_DesktopManager.ClearSimrelDir();

    FolderData results;
    results.Kind = NK_SEARCH_RESULT;
    RedisplayItems(results, 1, 0, false, -1, nullptr);
    if (IDesktopTree* tree = m_host.Tree())
        tree->SelectSearchResults();
    m_host.RelayoutPanes();
    if (s.m_bCalendarView)
        m_host.LeaveCalendar();
}
