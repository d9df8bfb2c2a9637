#include "browser/datapane/searchalbum.h"

#include "browser/datapane/datashowpane.h"
#include "browser/launch/similartargets.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"

namespace {

bool IsAlbumKind(int kind)
{
    return kind == NK_LOCAL_ALBUM || kind == NK_NETWORK_ALBUM || kind == NK_REMOVABLE_ALBUM;
}

QList<qint32> ShownItemNos()
{
    QList<qint32> nos;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        if (const ItemEntry* e = g_ItemArray.GetAt(i))
            nos << e->Item.ItemNo;
    return nos;
}

} // namespace

bool OpenSearchAlbum(
    CDataShowPane& pane, const SimilarSearchSheet& sheet, SearchTargetData& target, const QString& caption)
{
    int kind = 0, number = 0, searchKind = 0, searchNo = 0;
    bool searchTarget = false;
    g_DesktopManager.GetCurrentDesktop(&kind, &number, &searchTarget);
    g_DesktopManager.GetSearchDesktop(&searchKind, &searchNo);
    const bool wasOpen = g_DesktopManager.m_db.IsOpen();
    FolderData node;
    ItemFilterData filter;
    g_DesktopManager.GetSelection(&node, &filter);
    const QList<qint32> shown = ShownItemNos();
    pane.Saved().SaveSelection();
    const quint64 messages = ShownMessageCount();
    // The reason given below is this attempt's, never an older one's.
    g_DesktopManager.m_db.m_strError.clear();

    if (g_DesktopManager.OpenDesktop(sheet.albumKind, sheet.albumNo, true)
        && CSimilarTargets::Build(g_DesktopManager.m_db, sheet, target)) {
        pane.Saved().FreeSavedSelection();
        return true;
    }
    // The store says most of its failures itself (a locked or damaged file); a
    // failure it kept quiet about is said here with its error text.
    if (ShownMessageCount() == messages) {
        const QString reason = g_DesktopManager.m_db.m_strError;
        ShowMessage(QStringLiteral("アルバムのデータベースを読み書きできなかったため、検索を中止しました。")
                + (reason.isEmpty() ? QString() : u'\n' + reason),
            caption, MB_OK | MB_ICONEXCLAMATION);
    }

    // Back to the album shown before, which opening another one has closed.
    int nowKind = 0, nowNo = 0;
    bool nowSearchTarget = false;
    g_DesktopManager.GetCurrentDesktop(&nowKind, &nowNo, &nowSearchTarget);
    if (wasOpen && IsAlbumKind(kind)
        && (nowKind != kind || nowNo != number || nowSearchTarget != searchTarget
            || !g_DesktopManager.m_db.IsOpen()))
        (void)g_DesktopManager.OpenDesktop(kind, number, searchTarget); // it says its own failure
    g_DesktopManager.SetSearchDesktop(searchKind, searchNo);
    // Its items again, when the switch let them go.
    if (ShownItemNos() != shown) {
        pane.RedisplayItems(node, 1, 0, false, -1, &filter);
        pane.Saved().RestoreSelection();
    } else {
        pane.Saved().FreeSavedSelection();
    }
    return false;
}
