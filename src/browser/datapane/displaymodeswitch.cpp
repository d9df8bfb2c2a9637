#include "browser/datapane/displaymodeswitch.h"

#include "browser/datapane/datashowpane.h"
#include "browser/datapane/savedselection.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/operations/folderdisplaymode.h"
#include "browser/operations/itemchanges.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/cmdui.h"
#include "shell/settings/framesettings.h"
#include "store/desktop/desktopmanager.h"

namespace {

bool IsAlbumFolder(int kind)
{
    return (kind & 0x3F00) == NK_ALBUM_CLASS;
}

// Keeps the mode where the reload reads it back: the search results and
// everything shown while the calendar is up share the frame's one remembered
// value; an album folder keeps it in its folder row.
void StoreDisplayMode(IBrowserFrame& frame, const FolderData& node, int mode)
{
    MainFrameSettings& s = frame.Settings();
    if (node.Kind == NK_SEARCH_RESULT || s.m_bCalendarView || !IsAlbumFolder(node.Kind)) {
        s.SearchFolderExtFlag = (s.SearchFolderExtFlag & ~7) | (mode & 7);
        SaveSearchFolderExtFlag(s);
        return;
    }
    // A mode that cannot be kept only costs the folder its remembered mode.
    (void)itemops::StoreFolderDisplayMode(CurrentAlbumAccess(false).db, node, mode);
}

} // namespace

CDisplayModeSwitch::CDisplayModeSwitch(CDataShowPane& pane)
    : m_pane(pane)
{
}

void CDisplayModeSwitch::SetShowFlag(int flag, bool on)
{
    if (flag >= 0 && flag < SF_COUNT)
        m_showFlags[flag] = on;
}

void CDisplayModeSwitch::SetDisplayMode(int mode, bool singleSelection)
{
    CDataListCtrl* list = m_pane.ListCtrl();
    // The list of the search results allows one selected row only.
    if (mode == DM_LIST)
        list->SetSingleSelection(singleSelection);
    if (mode == m_nDisplayMode)
        return;
    m_nDisplayMode = mode;
    Commands().RequestRefresh();
    CDataThumbWnd* thumbs = m_pane.ThumbWnd();
    list->SetFollowsItems(mode == DM_LIST);
    if (mode >= DM_SMALL && mode <= DM_EXTRA_LARGE) {
        list->hide();
        list->DeleteAllRows();
        thumbs->show();
    } else if (mode == DM_LIST) {
        thumbs->hide();
        thumbs->ParkAllCells();
        list->show();
    }
}

void CDisplayModeSwitch::OnUpdateDisplayMode(CCmdUI& ui, int mode) const
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const bool none = node.Kind == NK_NONE || (node.Kind & 7) == 1;
    const bool usable = node.Kind == NK_SEARCH_RESULT || IsAlbumFolder(node.Kind)
        || m_pane.Frame().Settings().m_bCalendarView;
    // The modes without a view (mixed, list with thumbnails) are never offered.
    if (none || !usable || mode == DM_MIXED || mode == DM_LIST_THUMBS) {
        ui.SetCheck(0);
        ui.Enable(false);
        return;
    }
    ui.SetCheck(m_nDisplayMode == mode);
    ui.Enable(true);
}

void CDisplayModeSwitch::OnUpdateShowFlag(CCmdUI& ui, int flag) const
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind != NK_NONE && (node.Kind & 7) != 1) {
        ui.SetCheck(ShowFlag(flag));
        ui.Enable(true);
    } else {
        ui.Enable(false);
    }
}

void CDisplayModeSwitch::ShowAgain(const FolderData& node, bool calendar)
{
    m_pane.Saved().SaveSelection();
    if (calendar) {
        const ItemFilterData filter = m_pane.CalendarDayFilter();
        m_pane.RedisplayItems(node, 1, 0, true, -1, &filter);
    } else {
        m_pane.RedisplayItems(node, 1, 0, true, -1, nullptr);
    }
    m_pane.Saved().RestoreSelection();
    m_pane.Host().RelayoutPanes();
}

void CDisplayModeSwitch::ChangeDisplayMode(int mode)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_NONE || (node.Kind & 1))
        return;
    if (mode == m_nDisplayMode)
        return;
    const bool calendar = node.Kind != NK_SEARCH_RESULT && !IsAlbumFolder(node.Kind);
    SetDisplayMode(mode, !IsAlbumFolder(node.Kind));
    g_DesktopManager.GetSelection(&node, nullptr);
    StoreDisplayMode(m_pane.Frame(), node, mode);
    ShowAgain(node, calendar);
}

void CDisplayModeSwitch::ToggleShowFlag(int flag)
{
    if (flag < 0 || flag >= SF_COUNT)
        return;
    m_showFlags[flag] = !m_showFlags[flag];
    SetDisplayMode(m_nDisplayMode, false);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // The mode is stored where the reload reads it, whatever the node.
    StoreDisplayMode(m_pane.Frame(), node, m_nDisplayMode);
    ShowAgain(node, m_pane.Frame().Settings().m_bCalendarView);
}
