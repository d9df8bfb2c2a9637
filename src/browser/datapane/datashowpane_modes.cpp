// The display-mode and caption commands, the saved selection and the opened item.
#include "browser/datapane/datashowpane.h"
#include "browser/operations/folderdisplaymode.h"
#include "browser/operations/itemchanges.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/cmdui.h"
#include "shell/settings/framesettings.h"
#include "store/desktop/desktopmanager.h"

namespace {

bool IsAlbumFolder(int kind)
{
    return (kind & 0x3F00) == NK_ALBUM_CLASS;
}

} // namespace

void CDataShowPane::OnUpdateDisplayMode(CCmdUI& ui, int mode) const
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const bool none = node.Kind == NK_NONE || (node.Kind & 7) == 1;
    const bool usable
        = node.Kind == NK_SEARCH_RESULT || IsAlbumFolder(node.Kind) || m_frame.Settings().m_bCalendarView;
    // The modes without a view (mixed, list with thumbnails) are never offered.
    if (none || !usable || mode == DM_MIXED || mode == DM_LIST_THUMBS) {
        ui.SetCheck(0);
        ui.Enable(false);
        return;
    }
    ui.SetCheck(m_nDisplayMode == mode);
    ui.Enable(true);
}

void CDataShowPane::OnUpdateShowFlag(CCmdUI& ui, int flag) const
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

// Keeps the mode where the reload reads it back: the search results and
// everything shown while the calendar is up share the frame's one remembered
// value; an album folder keeps it in its folder row.
static void StoreDisplayMode(IBrowserFrame& frame, const FolderData& node, int mode)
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

void CDataShowPane::ChangeDisplayMode(int mode)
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
    StoreDisplayMode(m_frame, node, mode);
    SaveSelection();
    if (calendar) {
        const ItemFilterData filter = CalendarDayFilter();
        RedisplayItems(node, 1, 0, true, -1, &filter);
    } else {
        RedisplayItems(node, 1, 0, true, -1, nullptr);
    }
    RestoreSelection();
    m_host.RelayoutPanes();
}

void CDataShowPane::ToggleShowFlag(int flag)
{
    if (flag < 0 || flag >= SF_COUNT)
        return;
    m_showFlags[flag] = !m_showFlags[flag];
    SetDisplayMode(m_nDisplayMode, false);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // The mode is stored where the reload reads it, whatever the node.
    StoreDisplayMode(m_frame, node, m_nDisplayMode);
    SaveSelection();
    if (m_frame.Settings().m_bCalendarView) {
        const ItemFilterData filter = CalendarDayFilter();
        RedisplayItems(node, 1, 0, true, -1, &filter);
    } else {
        RedisplayItems(node, 1, 0, true, -1, nullptr);
    }
    RestoreSelection();
    m_host.RelayoutPanes();
}

int CDataShowPane::SaveSelection()
{
    const int size = int(g_ItemArray.GetSize());
    m_savedIndices.assign(size_t(std::max(1, size)), -1);
    const int count = GetSelectedIndices(m_savedIndices.data(), size);
    m_nSavedCount = std::max(0, count);
    m_savedItemNos.assign(size_t(m_nSavedCount), 0);
    for (int i = 0; i < m_nSavedCount; ++i)
        if (const ItemEntry* e = g_ItemArray.GetAt(m_savedIndices[size_t(i)]))
            m_savedItemNos[size_t(i)] = e->Item.ItemNo;
    const ItemEntry* focused = g_ItemArray.GetAt(GetFocusedIndex());
    m_nSavedFocusNo = focused ? focused->Item.ItemNo : 0;
    return m_nSavedCount;
}

void CDataShowPane::RestoreSelection()
{
    if (m_nSavedCount >= 1 && IsThumbnailViewActive()) {
        // The commands of one item act on the focused cell: a reload forgets
        // it, so it comes back with the selection (the one that had it, else
        // the first selected), or those commands would do nothing until the
        // user clicks the picture again.
        int focus = -1;
        for (qint32 no : m_savedItemNos)
            for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
                if (const ItemEntry* e = g_ItemArray.GetAt(i); e && e->Item.ItemNo == no)
                    if (CThumbCell* cell = m_thumbWnd->Cell(int(i))) {
                        cell->SetSelected(true);
                        if (focus < 0 || no == m_nSavedFocusNo)
                            focus = int(i);
                    }
        if (m_thumbWnd->Input().FocusIndex() < 0 && focus >= 0)
            m_thumbWnd->Input().SetFocusIndex(focus);
    }
    FreeSavedSelection();
}

void CDataShowPane::FreeSavedSelection()
{
    m_savedIndices.clear();
    m_savedItemNos.clear();
    m_nSavedCount = 0;
    m_nSavedFocusNo = 0;
}

void CDataShowPane::SetOpenedItemNo(int index)
{
    if (const ItemEntry* e = g_ItemArray.GetAt(index))
        m_nOpenedItemNo = e->Item.ItemNo;
}

int CDataShowPane::GetOpenedItemIndex() const
{
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        if (const ItemEntry* e = g_ItemArray.GetAt(i); e && e->Item.ItemNo == m_nOpenedItemNo)
            return int(i);
    return -1;
}
