// What the main view does when the album tree's selection changes: it closes or
// opens the node's album, brings a folder in step with the disk when asked to,
// and shows the folder's items.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "browser/sourceimage/sourceimagepane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "pipeline/sync/folderkinds.h"
#include "pipeline/sync/foldersync.h"
#include "platform/ui/waitcursor.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <sqlite3.h>

namespace {

bool IsGroupRootKind(int kind)
{
    return kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT;
}

bool IsAlbumNodeKind(int kind)
{
    switch (kind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
    case NK_NETWORK_ALBUM:
    case NK_NETWORK_FOLDER:
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER:
        return true;
    default:
        return false;
    }
}

} // namespace

FolderData CMainView::FolderRecordOf(const ResolvedNode& resolved)
{
    FolderData record;
    record.Kind = resolved.Kind;
    record.DesktopNo = resolved.DesktopNo;
    record.Path = resolved.SubPath;
    record.Desktop = resolved.SubPath.isEmpty();
    if (resolved.Entry) {
        record.MediaID = resolved.Entry->MediaID;
        record.Label = resolved.Entry->Volume;
        record.ReadOnly = resolved.Entry->ReadOnly != 0;
    }
    return record;
}

// The data pane shows the folder, laid out anew.
void CMainView::ShowFolder(const FolderData& record)
{
    m_dataPane->RedisplayItems(record, 1, 0, false, -1, nullptr);
}

void CMainView::CheckFolderAfterPaint(const FolderData& record)
{
    auto pending = std::make_shared<bool>(true);
    const QPointer<CMainView> self(this);
    auto check = [self, record, pending] {
        if (!self || !*pending)
            return;
        *pending = false;
        FolderData current;
        g_DesktopManager.GetSelection(&current, nullptr);
        // Another folder or album since: its own selection checked that one.
        FolderData known = record;
        if (!g_DesktopManager.m_db.IsOpen()
            || g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, known, true)
            || current.FolderNo != known.FolderNo || current.DesktopNo != known.DesktopNo)
            return;
        sqlite3* engine = g_DesktopManager.m_db.EngineHandle();
        const int before = sqlite3_total_changes(engine);
        FolderData checked = record;
        (void)CheckFolderChanges(nullptr, checked);
        // Rows added or taken away: the folder is shown again as it is now.
        if (g_DesktopManager.m_db.IsOpen() && sqlite3_total_changes(engine) != before) {
            self->ShowFolder(checked);
            if (g_ItemArray.GetSize() > 0)
                self->m_context->SetCurrentItem(0);
        }
    };
    if (m_dataPane->IsThumbnailViewActive())
        m_dataPane->ThumbWnd()->CallAfterPictures(check);
    // Without a paint (a hidden window, the list) the check still comes soon.
    QTimer::singleShot(m_dataPane->IsThumbnailViewActive() ? kFolderCheckLatestMs : 0, this, check);
}

void CMainView::OnTreeSelChanged(TreeNode node)
{
    m_hSelectedNode = node;
    // Another album or folder: the commands follow.
    Commands().RequestRefresh();
    m_previewPane->KillRenderTimers();
    m_frame.ForgetStatusItem();
    if (!node) {
        g_DesktopManager.CloseDesktop(NK_NONE);
        ShowFolder(FolderData());
        if (g_ItemArray.GetSize() > 0) {
            m_context->SetCurrentItem(FirstSelectedIndex());
            DataPane()->setFocus();
        }
        return;
    }
    int kind = 0, number = 0;
    Tree()->GetNodeData(node, &kind, &number);
    if (!m_frame.IsFullScreen()) {
        // The favourites need an album.
        const QList<QAction*> menus = m_frame.MenuBarActions();
        if (menus.size() > 4)
            menus[4]->setEnabled(!(kind == NK_NONE || IsGroupRootKind(kind)));
        DataPane()->hide();
        DataPane()->show();
    }

    if (IsGroupRootKind(kind)) {
        g_DesktopManager.CloseDesktop(kind);
        FolderData record;
        record.Kind = kind;
        ShowFolder(record);
        m_bAlbumSelected = 0;
    } else if (IsAlbumNodeKind(kind)) {
        bool checkAfterPaint = false;
        ResolvedNode resolved;
        const int albumKind = NormalizeFolderKind(kind);
        if (Tree()->ResolveNode(node, &resolved) != 0 || !resolved.Entry
            || !g_DesktopManager.GetDesktopEntry(albumKind, resolved.DesktopNo)) {
            g_DesktopManager.CloseDesktop(NK_NONE);
            ShowFolder(FolderData());
            return;
        }
        FolderData record = FolderRecordOf(resolved);
        if (!g_DesktopManager.OpenDesktop(albumKind, resolved.DesktopNo, false)) {
            g_DesktopManager.CloseDesktop(NK_NONE);
            ShowFolder(FolderData());
            return;
        }
        // After the album's database was replaced by its backup, every folder
        // is checked once, whatever the preference says: the files added since
        // the backup have no rows and would otherwise stay out of the album.
        const QString dbPath = g_DesktopManager.m_db.GetName();
        if (NeedsFolderCheck(dbPath)) {
            m_dataPane->RemoveAllItemViews();
            WaitCursor wait;
            FolderData root = record;
            if (!RefreshFolderTree(nullptr, root))
                ClearFolderCheckMark(dbPath);
        } else if (m_frame.Settings().KankyoShowAutoReg != 0 && m_bFolderCheck) {
            // The start-up shows the folder as the album holds it and checks it
            // after the first paint: the check reads every file of the folder,
            // which a big folder makes the longest part of the start.
            // A folder without its row yet is registered by the check first.
            FolderData known = record;
            if (m_frame.IsStartupSelection()
                && g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, known, true) == 0) {
                checkAfterPaint = true;
            } else {
                m_dataPane->RemoveAllItemViews();
                WaitCursor wait;
                (void)CheckFolderChanges(nullptr, record); // the folder is shown whatever the check found
            }
        }
        ShowFolder(record);
        if (checkAfterPaint)
            CheckFolderAfterPaint(record);
        m_bAlbumSelected = 1;
    } else if (kind == NK_SEARCH_RESULT) {
        FolderData current;
        g_DesktopManager.GetSelection(&current, nullptr);
        if (current.Kind != NK_SEARCH_RESULT) {
            int searchKind = 0, searchNo = 0;
            g_DesktopManager.GetSearchDesktop(&searchKind, &searchNo);
            if ((searchKind == NK_LOCAL_ALBUM || searchKind == NK_NETWORK_ALBUM
                    || searchKind == NK_REMOVABLE_ALBUM)
                && g_DesktopManager.OpenDesktop(searchKind, searchNo, true)) {
                FolderData record;
                record.Kind = NK_SEARCH_RESULT;
                ShowFolder(record);
            } else {
                g_DesktopManager.CloseDesktop(NK_NONE);
                ShowFolder(FolderData());
            }
        }
        if (m_frame.Settings().SearchProcType == 2) {
            ShowSourceImage(g_DesktopManager.GetSimrelQueryPath());
        } else {
            m_sourceImagePane->SetImage(QString(), false);
            g_DesktopManager.ClearSimrelDir();
        }
        m_bAlbumSelected = 0;
    } else {
        m_bAlbumSelected = 0;
    }

    if (g_ItemArray.GetSize() > 0) {
        m_context->SetCurrentItem(0);
        DataPane()->setFocus();
    }
    LayoutPanes(width(), height(), true);
}
