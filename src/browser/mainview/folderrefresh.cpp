/*
 * Brings an album's folder records in step with the disk and renews outdated thumbnails. The
 * folder commands ask first; then RunRefresh holds off requests from other processes while
 * RefreshFolderNode empties the panes, drops missing folders, walks the folders and shows the
 * items again. The thumbnail command leaves the folder records alone and compares each file's time
 * with that of its stored thumbnail. The checks before a run look at the node selected in the
 * tree, while the work itself starts from the selection held by g_DesktopManager.
 */
#include "browser/mainview/folderrefresh.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "browser/refresh/dlgrefresh.h"
#include "pipeline/sync/folderkinds.h"
#include "pipeline/sync/foldersync.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/ui/messagebox.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/progress/dlgprogresstext.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/system/systeminfo.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStorageInfo>

namespace {

const QString kRefreshCaption = QStringLiteral("最新の情報に更新");

// The dialog as the folder walk sees it, noting whether the walk was cancelled.
class NotingProgress final : public IRefreshProgress
{
public:
    explicit NotingProgress(CDlgRefresh& dlg)
        : m_dlg(dlg)
    {
    }
    int CheckCancel() override
    {
        // A nonzero answer is remembered for good: RefreshFolderNode ignores the walk's result and
        // asks Cancelled() afterwards to choose the status text.
        const int cancel = m_dlg.CheckCancel();
        if (cancel)
            m_cancelled = true;
        return cancel;
    }
    void SetStatusText(const QString& text) override { m_dlg.SetStatusText(text); }
    bool Cancelled() const { return m_cancelled; }

private:
    CDlgRefresh& m_dlg;
    bool m_cancelled = false;
};

bool IsGroupRoot(int kind)
{
    return kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT;
}

// A file's last change in whole seconds, as thumbnails store it.
bool FileTimeWholeSeconds(const QString& path, COleDateTime* time)
{
    // A missing file has no valid time. The function then returns false and leaves the output
    // alone, and RefreshItemThumbnail takes that as no reason to remake a thumbnail.
    QDateTime modified = QFileInfo(path).lastModified();
    if (!modified.isValid())
        return false;
    // The integer division drops the milliseconds: 5987 becomes 5000. Without it a file changed at
    // 5.987 s would look newer than its own thumbnail stored as 5 s, and would be remade at each
    // refresh.
    modified.setMSecsSinceEpoch(modified.toMSecsSinceEpoch() / 1000 * 1000);
    *time = COleDateTime(modified);
    return true;
}

} // namespace

CFolderRefresh::CFolderRefresh(CMainView& view, IBrowserFrame& frame)
    : m_view(view)
    , m_frame(frame)
{
}

void CFolderRefresh::Register()
{
    // The rows capture this object, so it must live as long as they do. RefreshAfterAdd has no
    // rule and relies on the checks in its handler.
    Commands().Register(&m_view,
        {{.id = cmd::RefreshFolder,
             .rule = [this](CCmdUI& ui) { UpdateRefreshCommand(ui); },
             .run = [this] { OnRefresh(); },
             .icon = "view-refresh"},
            {.id = cmd::RefreshAfterAdd, .run = [this] { OnRefreshAfterAdd(); }},
            {.id = cmd::RefreshAllThumbnails,
                .rule = [this](CCmdUI& ui) { UpdateRefreshCommand(ui); },
                .run = [this] { OnRefreshAllThumbnails(); }}});
}

int CFolderRefresh::SelectedNodeKind() const
{
    // Without a selected node the tree is not asked, and callers see NK_NONE.
    if (!m_view.SelectedNode())
        return NK_NONE;
    int kind = 0, number = 0;
    m_view.Tree()->GetNodeData(m_view.SelectedNode(), &kind, &number);
    return kind;
}

// The first case that matches gives the message, and an empty text means the refresh may go on.
// Callers just return on false, since the user has been told already. Only the thumbnail refresh
// passes true, as it has a branch of its own for search results.
bool CFolderRefresh::RefreshChecksPass(bool allowSearchResults)
{
    const int kind = SelectedNodeKind();
    QString text;
    if (!m_view.SelectedNode())
        text = QStringLiteral("フォルダが選択されていません。");
    else if (kind == NK_LOCAL_ROOT)
        text = QStringLiteral("ローカルのルートは更新できません。");
    else if (kind == NK_NETWORK_ROOT)
        text = QStringLiteral("ネットワークのルートは更新できません。");
    else if (kind == NK_REMOVABLE_ROOT)
        text = QStringLiteral("リムーバブルのルートは更新できません。");
    else if (kind == NK_SEARCH_RESULT && !allowSearchResults)
        text = QStringLiteral("検索結果は更新できません。");
    if (text.isEmpty())
        return true;
    ShowMessage(text, kRefreshCaption, MB_OK);
    return false;
}

void CFolderRefresh::OnRefresh()
{
    if (!RefreshChecksPass(false))
        return;
    if (ShowMessage(QStringLiteral(
                        "これから選択したフォルダとそのサブフォルダ内のデータを検索しアルバムに登録します。\n"
                        "データ数の量により登録処理に時間がかかる場合があります。\n継続しますか？"),
            kRefreshCaption, MB_YESNO)
        != IDYES)
        return;
    RunRefresh();
}

void CFolderRefresh::RunRefresh()
{
    // No request from another process is served in the middle of the walk; the
    // dispatcher serves what came meanwhile and clears the flag.
    g_bRequestBusy = 1;
    // QPointer turns null if the focused widget is deleted during the refresh, so the focus goes
    // back only to a widget that still exists.
    QPointer<QWidget> focus = QApplication::focusWidget();
    RefreshFolderNode();
    if (focus)
        focus->setFocus();
    // Called here and not inside RefreshFolderNode, which has several early returns: after each of
    // them the waiting requests must still be served and the busy flag cleared.
    m_frame.ProcessExternalRequests();
}

// Nothing is changed until the checks, ResolveNode and the folder test have passed. From
// RemoveAllItemViews on there is no early return, so BeginModalState meets its EndModalState and
// the emptied panes are filled again.
void CFolderRefresh::RefreshFolderNode()
{
    if (!RefreshChecksPass(false))
        return;
    ResolvedNode resolved;
    if (m_view.Tree()->ResolveNode(m_view.SelectedNode(), &resolved) != 0)
        return;
    const FolderData node = CMainView::FolderRecordOf(resolved);
    const int kind = resolved.Kind;
    if (kind == NK_LOCAL_ALBUM || kind == NK_LOCAL_FOLDER || kind == NK_NETWORK_ALBUM
        || kind == NK_NETWORK_FOLDER) {
        QString path;
        // Tested before PurgeMissingFolders runs, so a local or network folder that can't be
        // reached stops the refresh with its records untouched.
        if (g_DesktopManager.GetFolderPath(node, &path, false) != FP_OK || CheckFolderExists(path) != 0) {
            ShowMessage(QStringLiteral("フォルダを発見できませんでした。\n処理を中止します。"),
                kRefreshCaption, MB_OK);
            return;
        }
    }

    m_view.DataPane()->RemoveAllItemViews();
    m_frame.Window()->activateWindow();
    m_frame.BeginModalState();
    CDlgRefresh dlg;
    (void)dlg.Create(m_frame.Window());

    // Filled once, before the purge and the walk; the same record then drives the walk, the
    // removable registration and the final redisplay.
    FolderData current;
    g_DesktopManager.GetSelection(&current, nullptr);
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    // The purge is given the whole album, while the walk after it starts at the current folder
    // only.
    g_DesktopManager.PurgeMissingFolders(albumKind, albumNo);
    NotingProgress progress(dlg);
    (void)RefreshFolderTree(&progress, current); // a stopped walk keeps what it did
    dlg.SetStatusText(
        progress.Cancelled() ? QStringLiteral("キャンセル処理中") : QStringLiteral("再表示処理中"));

    if (kind == NK_REMOVABLE_ALBUM || kind == NK_REMOVABLE_FOLDER)
        RefreshRemovableRegistration(current, albumNo);

    // The tree is synced only now, when the purge, the walk and the registration have finished
    // with the records. The items are shown last, with the dialog gone.
    m_view.Tree()->SyncFolderNodes();
    m_frame.EndModalState();
    m_frame.Window()->activateWindow();
    dlg.DestroyWindow();
    m_view.RedisplayItems(current);
}

// Brings the registered volume label and read-only mark of a removable album in line with the
// medium. The mark is only lifted here, never set, and nothing is saved unless one of the two
// changed.
void CFolderRefresh::RefreshRemovableRegistration(const FolderData& current, int albumNo)
{
    QString path;
    DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, albumNo);
    if (!entry || g_DesktopManager.GetFolderPath(current, &path, false) != FP_OK)
        return;
    const QString root = g_DesktopManager.m_strMediumRoot;
    bool changed = false;
    if (entry->ReadOnly) {
        // Writable now: the medium is mounted for writing and has room.
        quint64 freeBytes = 0;
        const QStorageInfo storage(root);
        if (storage.isValid() && !storage.isReadOnly() && QFileInfo(root).isWritable()
            && GetDriveFreeSpace(root, &freeBytes) == 0 && freeBytes > 0) {
            entry->ReadOnly = 0;
            changed = true;
        }
    }
    QString label;
    // Nonzero means success here, while GetDriveFreeSpace above answers 0 for success. If the
    // label can't be read, the registered one stays.
    if (GetVolumeInfoQuiet(root, &label, nullptr) != 0 && label != entry->Volume) {
        entry->Volume = label;
        changed = true;
    }
    if (!changed)
        return;
    m_view.Tree()->SaveDesktopEntries();
    m_view.Tree()->RefreshRemovableAlbums();
    m_view.Tree()->RelabelRemovableAlbums();
    FolderData rootRow;
    // The label and the read-only mark are held both in the album's entry and in a folder row, so
    // the row is given the same values.
    if (g_DesktopManager.m_db.GetFolderByPath(rootRow)) {
        rootRow.Label = entry->Volume;
        rootRow.ReadOnly = entry->ReadOnly != 0;
        (void)g_DesktopManager.m_db.UpdateFolder(rootRow); // the registration is what counts
    }
    // Comes after the albums were refreshed and relabelled. The folder is named by medium and
    // path, so no node handle from before the refresh is needed.
    m_view.Tree()->SelectRemovableFolder(entry->MediaID, current.Path);
}

// A removable album first gets only its subfolders registered, without a question. If that fails,
// it falls through to the question and the full refresh, which local and network albums reach
// directly.
void CFolderRefresh::OnRefreshAfterAdd()
{
    if (!RefreshChecksPass(false))
        return;
    const int kind = SelectedNodeKind();
    if (kind == NK_REMOVABLE_ALBUM || kind == NK_REMOVABLE_FOLDER) {
        m_view.DataPane()->RemoveAllItemViews();
        m_frame.Window()->activateWindow();
        m_frame.BeginModalState();
        CDlgRefresh dlg;
        dlg.ShowCancelButton(false);
        dlg.setWindowTitle(QStringLiteral("ツリー構造の取得"));
        (void)dlg.Create(m_frame.Window());
        dlg.SetStatusText(QStringLiteral("検索中..."));
        FolderData current;
        g_DesktopManager.GetSelection(&current, nullptr);
        int albumKind = 0, albumNo = 0;
        g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
        g_DesktopManager.PurgeMissingFolders(albumKind, albumNo);
        QStringList paths;
        // Both calls return true for failure: if collecting fails, registering is skipped and the
        // question below follows.
        bool failed = CollectSubfolders(current, paths);
        if (!failed)
            failed = RegisterSubfolders(&dlg, current, paths);
        dlg.SetStatusText(QStringLiteral("表示の更新中..."));
        m_view.Tree()->SyncFolderNodes();
        // Ended on success and failure alike, before the question box opens and before RunRefresh
        // begins a modal state of its own.
        m_frame.EndModalState();
        dlg.DestroyWindow();
        if (!failed)
            return;
    }
    if (ShowMessage(QStringLiteral(
                        "これから追加したアルバムとそのサブフォルダ内のデータを検索しアルバムに登録します。\n"
                        "データ数の量により登録処理に時間がかかる場合があります。\n継続しますか？"),
            QStringLiteral("アルバム登録の追加"), MB_YESNO)
        != IDYES)
        return;
    RunRefresh();
}

// ---- the full thumbnail refresh ----

bool CFolderRefresh::RefreshItemThumbnail(CDlgProgressText& dlg, const ItemData& item, const QString& path)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    ThumbData thumb;
    thumb.ItemNo = item.ItemNo;
    // Tells an item without a stored thumbnail from a failed read. A failed read leaves the item
    // alone.
    bool found = false;
    if (!db.GetThumbnail(thumb, found))
        return false;
    bool make = false;
    if (found) {
        COleDateTime fileTime;
        // Only a strictly newer file counts: with a thumbnail of 10:00:05, a file of 10:00:05 is
        // passed and one of 10:00:06 is remade.
        make = FileTimeWholeSeconds(path, &fileTime) && fileTime > thumb.ThumbDateTime;
    } else {
        // An item with no thumbnail gets one only if its extension is in the settings' list. "JPG"
        // is looked up as ".jpg|"; the closing bar keeps "jp" from matching inside ".jpg|". The
        // comparison minds case, so the list must be in lower case.
        make = m_frame.Settings().KankyoThumbExt.contains(QStringLiteral(".%1|").arg(item.Ext).toLower());
    }
    if (!make)
        return false;
    dlg.SetText(item.Title);
    ThumbData fresh;
    fresh.ItemNo = item.ItemNo;
    // The new thumbnail is stored only once it has been made, so a failure keeps the old one.
    if (!MakeItemThumbnail(1, &fresh, item, path, 0.0, false))
        return false;
    g_DesktopManager.StoreThumbnail(&db, fresh);
    return true;
}

// A search result is taken item by item from g_ItemArray, each with its own folder looked up. A
// folder is taken from the database with all folders below it, whether or not their items are on
// display.
void CFolderRefresh::OnRefreshAllThumbnails()
{
    if (!RefreshChecksPass(true))
        return;
    CDlgProgressText dlg(QStringLiteral("更新中です。"));
    (void)dlg.Create(&m_view);
    const QString searching = QStringLiteral("更新ファイルを探しています。");
    dlg.SetText(searching);
    dlg.SetPos(0);

    FolderData current;
    g_DesktopManager.GetSelection(&current, nullptr);
    if (SelectedNodeKind() == NK_SEARCH_RESULT) {
        const int count = int(g_ItemArray.GetSize());
        dlg.SetRange(0, count);
        for (int i = 0; i < count; ++i) {
            dlg.SetText(searching);
            const ItemEntry* entry = g_ItemArray.GetAt(i);
            ItemData item;
            QString folder;
            // An item whose file or folder is gone is passed; the others go on.
            if (!entry || !g_DesktopManager.GetItemFolder(entry->Item.ItemNo, &item, &folder, false))
                continue;
            const QString path = ItemFilePath(folder, item);
            if (RefreshItemThumbnail(dlg, item, path))
                m_view.Context().ShowCurrentAgain();
            // Done for items whose thumbnail was kept as well, so the views read each item found
            // again.
            m_view.entryChanged(item.ItemNo);
            dlg.SetPos(i);
            if (dlg.CheckCancel())
                break;
        }
        dlg.DestroyWindow();
        return;
    }

    // The selected folder and every folder below it, by exact path.
    CdbDatabase& db = g_DesktopManager.m_db;
    QList<FolderData> rows;
    (void)db.ForEachFolder([&](const FolderData& row) {
        // An empty path takes every folder. For "Trip" the rows "Trip" and "Trip/Day1" are taken;
        // the added slash keeps out "Trip2".
        if (current.Path.isEmpty() || row.Path == current.Path
            || row.Path.startsWith(current.Path + QLatin1Char('/')))
            rows << row;
        return true;
    });
    const QString albumDir = g_DesktopManager.GetCurrentAlbumDir(false);
    dlg.SetRange(0, int(rows.size()));
    bool cancelled = false;
    for (int r = 0; r < rows.size() && !cancelled; ++r) {
        dlg.SetText(searching);
        QString folder = albumDir + rows[r].Path;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // The items are read to the end and the query closed before any thumbnail is made, because
        // RefreshItemThumbnail reads and stores through the same database. A failed read ends the
        // list just as its end does.
        QList<ItemData> items;
        if (db.FirstFolderItem(rows[r].FolderNo)) {
            for (;;) {
                ItemData item;
                bool end = false;
                if (!db.NextItem(item, end) || end)
                    break;
                items << item;
            }
            (void)db.EndItem();
        }
        for (const ItemData& item : items) {
            const QString path = ItemFilePath(folder, item);
            // A missing file is passed; the others go on.
            if (QFileInfo(path).isFile())
                (void)RefreshItemThumbnail(dlg, item, path);
            // Asked after each file, so a cancel takes hold in the middle of a folder. The check
            // after the loop serves folders with no items.
            if (dlg.CheckCancel()) {
                cancelled = true;
                break;
            }
        }
        dlg.SetPos(r);
        if (dlg.CheckCancel())
            cancelled = true;
    }
    // Reached after a cancel too, so that the thumbnails renewed until then are shown.
    m_view.RedisplayItems(current);
    m_view.Context().ShowCurrentAgain();
    dlg.DestroyWindow();
}

void CFolderRefresh::UpdateRefreshCommand(CCmdUI& ui)
{
    // The folder on display decides, as for the other browser commands; the
    // viewer shows one item, and the refresh would empty the panes under it.
    FolderData current;
    g_DesktopManager.GetSelection(&current, nullptr);
    const int kind = current.Kind;
    bool enable = !m_view.IsViewerMode() && !m_frame.Settings().m_bCalendarView && kind != NK_NONE
        && !IsGroupRoot(kind);
    // One rule serves two commands. The folder refresh can't take a search result; the thumbnail
    // refresh can, but is greyed while a movie plays.
    if (ui.m_nID == cmd::RefreshFolder)
        enable = enable && kind != NK_SEARCH_RESULT;
    else
        enable = enable && !m_view.Preview()->IsMoviePlaying();
    ui.Enable(enable);
}
