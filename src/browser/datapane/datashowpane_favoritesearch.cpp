// The favourites search: the items of the current album that carry the chosen
// favourite marks, listed under the search-results node.
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/favoritesearch.h"
#include "browser/mainview/folderpane.h"
#include "browser/mainview/mainview.h"
#include "browser/sourceimage/sourceimagepane.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"

namespace {

constexpr quint32 kAllTags = 0x3F0;

bool IsAlbumKind(int kind)
{
    return kind == NK_LOCAL_ALBUM || kind == NK_NETWORK_ALBUM || kind == NK_REMOVABLE_ALBUM;
}

// Every folder of the open album; false when they cannot be read.
bool AllFolderNos(CdbDatabase& db, QList<quint32>& out)
{
    if (!db.FirstFolder())
        return false;
    for (;;) {
        FolderData row;
        bool end = false;
        if (!db.NextFolder(row, end)) {
            (void)db.EndFolder(); // the read failed already
            return false;
        }
        if (end)
            break;
        out << quint32(row.FolderNo);
    }
    return db.EndFolder();
}

// Records the hits among the listed items; false when the list cannot be read.
bool RecordHits(CdbDatabase& db, quint32 chosenTags, bool matchAll)
{
    if (!db.FirstFavoriteItem())
        return false;
    bool ok = true;
    for (;;) {
        ItemData item;
        bool atEnd = false;
        if (!db.NextFavoriteItem(item, atEnd)) {
            ok = false;
            break;
        }
        if (atEnd)
            break;
        if (IsFavoriteHit(quint32(item.ExtFlag), chosenTags, matchAll) && !db.AddSearchHit(item.ItemNo)) {
            ok = false;
            break;
        }
    }
    (void)db.EndFavoriteItems(); // closing a read cursor has nothing to report
    return ok;
}

} // namespace

bool IsFavoriteHit(quint32 extFlag, quint32 chosenTags, bool matchAll)
{
    const quint32 chosen = chosenTags & kAllTags;
    if (matchAll)
        return chosen != 0 && (extFlag & chosen) == chosen;
    return (extFlag & chosen) != 0;
}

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
    CdbDatabase& db = g_DesktopManager.m_db;
    QList<quint32> folders;
    if (!g_DesktopManager.OpenDesktop(kind, number, true) || !AllFolderNos(db, folders)
        || !db.FirstFavoriteTargets(folders)) {
        g_DesktopManager.CloseDesktop(NK_NONE);
        RedisplayItems(FolderData(), 1, 0, false, -1, nullptr);
        return;
    }
    // A list that breaks off shows the hits recorded so far.
    (void)RecordHits(db, quint32(s.SelectSearchTag), s.TagSearch == 0);

    s.SearchProcType = 1;
    if (auto* source = static_cast<CSourceImagePane*>(m_view.SourceImagePane()))
        source->SetImage(QString(), false);
    g_DesktopManager.ClearSimrelDir();

    FolderData results;
    results.Kind = NK_SEARCH_RESULT;
    RedisplayItems(results, 1, 0, false, -1, nullptr);
    if (IDesktopTree* tree = m_view.Tree())
        tree->SelectSearchResults();
    m_view.LayoutPanes(m_view.width(), m_view.height(), true);
    if (s.m_bCalendarView)
        m_view.FolderPane()->LeaveCalendar();
}
