// The desktop manager: switching albums, the registered albums and the
// selection. Folder rows and disk paths are in desktopmanager_folders.cpp, the
// work folders in desktopmanager_workdirs.cpp.
#include "store/desktop/desktopmanager.h"

#include "platform/dao/daobackgroundflush.h"
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daojournal.h"
#include "platform/ui/messagebox.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/albumpaths.h"
#include "store/files/filefunctions.h"
#include "store/services/mainframe.h"
#include "store/system/systeminfo.h"

#include <sqlite3.h>
#include <utility>

CDesktopManager g_DesktopManager;
CItemPtrArray g_ItemArray;

namespace {

const QString kNoDatabase = QStringLiteral("データベースがありません。");
const QString kAlbumNotFound = QStringLiteral("アルバムが見つかりません。");
const QString kFolderAccessFailed = QStringLiteral("管理ファイルのアクセスに失敗しました。");

bool isRootKind(int kind)
{
    return kind == NK_NONE || kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT
        || kind == NK_SEARCH_RESULT;
}

} // namespace

CDesktopManager::CDesktopManager()
{
    m_curNode.FolderNo = 0;
    m_desktopNode.FolderNo = 0;
    ResetItemFilter(&m_filter);
    m_db.SetDamageFollowUp([this] { ReopenAfterDamage(); });
}

CDesktopManager::~CDesktopManager()
{
    FreeDesktopEntries();
}

// ---- albums ----

bool CDesktopManager::openFailed()
{
    SetCurrentDesktop(0, 0, false);
    SelectRoot(NK_NONE);
    ClearItemArray();
    return false;
}

bool CDesktopManager::OpenDesktop(int kind, int number, bool searchTarget)
{
    if (kind == m_nCurKind && number == m_nCurNo && m_db.IsOpen()) {
        if (searchTarget == m_bSearchTarget)
            return true;
        SetCurrentDesktop(kind, number, searchTarget);
        SelectRoot(NK_NONE);
        ClearItemArray();
        return true;
    }

    if (m_db.IsOpen()) {
        MainFrame().Settings().m_bMediaPromptCancelled = 0;
        // The album is left whatever the close says; the next one opens anew.
        (void)m_db.CloseDatabase();
    }
    (void)WaitForOpenWrites(); // the close has flushed the album anyway

    const DesktopEntry* entry = GetDesktopEntry(kind, number);
    // The local database's name comes from the settings: anything but a plain
    // file name would put it outside the local database folder.
    if (!entry || !IsPlainFileName(entry->LocalDBName)) {
        AfxMessageBox(kNoDatabase, MB_OK);
        return openFailed();
    }

    if (kind == NK_LOCAL_ALBUM) {
        const QString folder = AlbumFolderOf(entry->Path);
        // A registration without a folder cannot be opened; with the database
        // closed above, no album may stay current.
        if (folder.isEmpty())
            return openFailed();
        if (CheckFolderExists(folder) != 0) {
            AfxMessageBox(kAlbumNotFound, MB_OK);
            return openFailed();
        }
        CreateDesktopDB(entry->Path, entry->LocalDBName);
    } else if (kind == NK_NETWORK_ALBUM || kind == NK_REMOVABLE_ALBUM) {
        if (CheckIsDirectory(entry->Path) != 0) {
            AfxMessageBox(kNoDatabase, MB_OK);
            return openFailed();
        }
        CreateDesktopDB(entry->Path, entry->LocalDBName);
    }

    // The current album stays open while the user works in it: on a local
    // fixed disk each of its commits then flushes one log instead of the journal
    // and the file. An album on a removable or network medium, and one opened
    // for a single operation, keep the rollback journal.
    const bool useLog = (kind & NK_GROUP_MASK) == NK_LOCAL && OnLocalFixedDisk(entry->Path);
    m_bLogPending = false;
    m_db.SetDeferOpenWrites(m_bDeferOpenWrites);
    m_db.SetKeepLogAtOpen(m_bDeferOpenWrites && useLog);
    const bool opened
        = m_db.OpenDatabase(GetComputerUserName(), LocalDBPath(entry->LocalDBName), entry->Path, false);
    m_db.SetDeferOpenWrites(false);
    m_db.SetKeepLogAtOpen(false);
    if (!opened)
        return openFailed();
    if (m_bDeferOpenWrites)
        m_bLogPending = useLog;
    else if (useLog)
        (void)UseWriteAheadLog(m_db); // refused: the rollback journal serves as before

    SetCurrentDesktop(kind, number, searchTarget);
    SelectRoot(NK_NONE);
    ClearItemArray();
    return true;
}

void CDesktopManager::CompleteOpenWrites()
{
    const bool log = std::exchange(m_bLogPending, false);
    if (!m_db.IsOpen())
        return;
    (void)WaitForOpenWrites();
    // The log first: the writes that follow then go into it. They are flushed
    // by a worker: a busy disk takes a few hundred milliseconds for the switch
    // and the connection row, which the window would otherwise wait for.
    if (log) {
        m_openFlush = std::make_unique<CDaoBackgroundFlush>(m_db);
        (void)UseWriteAheadLog(m_db); // refused: the rollback journal serves as before
        // In the rollback journal a commit of several pages is whole after a
        // crash only with its flushes in order: such an album flushes its own.
        if (UsesWriteAheadLog(m_db))
            m_openFlush->Hold();
        else
            m_openFlush->Flush();
    }
    (void)m_db.CompleteOpenWrites(); // a row not written is written by the next open
    if (m_openFlush)
        m_openFlush->Flush();
}

bool CDesktopManager::WaitForOpenWrites()
{
    const std::unique_ptr<CDaoBackgroundFlush> flush = std::move(m_openFlush);
    return !flush || flush->Wait();
}

void CDesktopManager::CloseDesktop(int kind)
{
    m_bLogPending = false;
    // The album is left whatever the close says.
    if (m_db.IsOpen())
        (void)m_db.CloseDatabase();
    (void)WaitForOpenWrites(); // the close has flushed the album anyway
    SetCurrentDesktop(kind, 0, false);
    SelectRoot(kind);
    ClearItemArray();
}

bool CDesktopManager::OpenRepairing(int kind, int number, bool searchTarget)
{
    m_db.m_lastRepair = CdbDatabase::RepairReport();
    // The album is opened again here once repaired: the user is asked for no
    // restart.
    m_db.SetReopenAfterRepair(true);
    const bool opened = OpenDesktop(kind, number, searchTarget);
    m_db.SetReopenAfterRepair(false);
    if (opened)
        return true;
    switch (m_db.m_lastRepair.end) {
    case CdbDatabase::RepairEnd::Sound:
    case CdbDatabase::RepairEnd::Repaired:
    case CdbDatabase::RepairEnd::BackupUsed:
        return OpenDesktop(kind, number, searchTarget);
    case CdbDatabase::RepairEnd::SetAside:
    case CdbDatabase::RepairEnd::Stopped:
    case CdbDatabase::RepairEnd::Failed:
        break;
    }
    return false;
}

void CDesktopManager::ReopenAfterDamage()
{
    // Another album was opened since (or this one again): its open has dealt
    // with the damage.
    if (m_db.IsOpen())
        return;
    const int kind = m_nCurKind;
    const int number = m_nCurNo;
    const bool search = m_bSearchTarget;
    if (isRootKind(kind) || number <= 0) {
        // Nothing to reopen: the album's next open repairs it.
        ShowMessage(kDbDamagedText, QStringLiteral("管理ファイル"), MB_OK);
        return;
    }
    // The user would otherwise see the album empty, as if its items were
    // lost, until opening it again by hand.
    const bool opened = OpenRepairing(kind, number, search);
    if (IMainView* view = MainFrame().GetMainView())
        view->ShowReopenedAlbum(opened);
}

void CDesktopManager::SetCurrentDesktop(int kind, int number, bool searchTarget)
{
    m_nCurKind = kind;
    m_nCurNo = number;
    m_bSearchTarget = searchTarget;
    if (searchTarget)
        SetSearchDesktop(kind, number);
}

bool CDesktopManager::GetCurrentDesktop(int* kind, int* number, bool* searchTarget) const
{
    if (kind)
        *kind = m_nCurKind;
    if (number)
        *number = m_nCurNo;
    if (searchTarget)
        *searchTarget = m_bSearchTarget;
    return m_bSearchTarget;
}

void CDesktopManager::SetSearchDesktop(int kind, int number)
{
    m_nSearchKind = kind;
    m_nSearchNo = number;
}

void CDesktopManager::GetSearchDesktop(int* kind, int* number) const
{
    if (kind)
        *kind = m_nSearchKind;
    if (number)
        *number = m_nSearchNo;
}

// ---- selection ----

void CDesktopManager::SelectRoot(int kind)
{
    if (!isRootKind(kind))
        return;
    FolderData node;
    node.FolderNo = 0;
    node.Kind = kind;
    SetSelection(node, nullptr);
}

void CDesktopManager::SetSelection(const FolderData& nodeIn, const ItemFilterData* filter)
{
    FolderData node = nodeIn;
    const bool isAlbumClass = (node.Kind & NK_ALBUM_CLASS) != 0;
    if (node.Kind != NK_NONE && !(node.Kind & NK_GROUP_ROOT)) {
        MainFrameSettings& settings = MainFrame().Settings();
        if (node.Kind == NK_SEARCH_RESULT || settings.m_bCalendarView) {
            node.ExtFlag = quint32(settings.SearchFolderExtFlag);
        } else if (isAlbumClass) {
            if (LookupFolder(&m_db, node, false))
                AfxMessageBox(m_db.m_strError == kDbErrFolderPathTooLong ? kDbErrFolderPathTooLong
                                                                         : kFolderAccessFailed,
                    MB_OK);
        }
    }

    m_curNode = node;
    if (filter)
        m_filter = *filter;
    else
        ResetItemFilter(&m_filter);

    if (node.Kind != NK_NONE && node.Kind != NK_SEARCH_RESULT && !(node.Kind & NK_GROUP_ROOT)
        && isAlbumClass) {
        m_desktopNode = node;
        if (node.Kind == NK_REMOVABLE_ALBUM || node.Kind == NK_REMOVABLE_FOLDER) {
            // The medium is known by the serial kept in the album's root row.
            (void)m_db.ForEachFolder([this](const FolderData& row) {
                if (!row.Desktop)
                    return true;
                m_desktopNode.MediaID = row.MediaID;
                return false;
            });
        }
    }
}

void CDesktopManager::GetSelection(FolderData* node, ItemFilterData* filter) const
{
    if (node)
        *node = m_curNode;
    if (filter)
        *filter = m_filter;
}

void CDesktopManager::GetDesktopNode(FolderData* node) const
{
    if (node)
        *node = m_desktopNode;
}

bool CDesktopManager::IsCurrentFolderGone()
{
    switch (m_curNode.Kind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
    case NK_NETWORK_ALBUM:
    case NK_NETWORK_FOLDER:
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER: {
        FolderData row;
        row.FolderNo = m_curNode.FolderNo;
        if (!m_db.GetFolder(row))
            return true;
        row.FolderNo = m_curNode.FolderNo;
        row.Kind = m_curNode.Kind;
        row.DesktopNo = m_curNode.DesktopNo;
        SetSelection(row, nullptr);
        return false;
    }
    case NK_NONE:
    case NK_LOCAL_ROOT:
    case NK_NETWORK_ROOT:
    case NK_REMOVABLE_ROOT:
    case NK_SEARCH_RESULT:
        return false;
    default:
        return true;
    }
}

// ---- registered albums ----

CDesktopManager::EntryList* CDesktopManager::listOf(int kind)
{
    return const_cast<EntryList*>(std::as_const(*this).listOf(kind));
}

const CDesktopManager::EntryList* CDesktopManager::listOf(int kind) const
{
    switch (kind & NK_GROUP_MASK) {
    case NK_LOCAL:
        return &m_localEntries;
    case NK_NETWORK:
        return &m_networkEntries;
    case NK_REMOVABLE:
        return &m_removableEntries;
    default:
        return nullptr;
    }
}

int CDesktopManager::AddDesktopEntry(int kind, const DesktopEntry& entry)
{
    if (kind != NK_LOCAL_ALBUM && kind != NK_NETWORK_ALBUM && kind != NK_REMOVABLE_ALBUM)
        return -1;
    EntryList* list = listOf(kind);
    list->push_back(std::make_unique<DesktopEntry>(entry));
    return int(list->size()) - 1;
}

int CDesktopManager::GetDesktopCount(int kind) const
{
    const EntryList* list = listOf(kind);
    return list ? int(list->size()) : 0;
}

DesktopEntry* CDesktopManager::GetDesktopEntry(int kind, int number) const
{
    const EntryList* list = listOf(kind);
    if (!list || number < 1 || number > int(list->size()))
        return nullptr;
    return (*list)[size_t(number - 1)].get();
}

int CDesktopManager::RemoveDesktopEntry(int kind, int number)
{
    // Only an album kind removes a registration; deleting the local database of
    // an album that stays registered would throw its per-user rows away.
    if (kind != NK_LOCAL_ALBUM && kind != NK_NETWORK_ALBUM && kind != NK_REMOVABLE_ALBUM)
        return 2;
    const DesktopEntry* entry = GetDesktopEntry(kind, number);
    if (!entry)
        return 2;
    if (IsPlainFileName(entry->LocalDBName))
        DeleteFileForce(LocalDBPath(entry->LocalDBName));
    EntryList* list = listOf(kind);
    list->erase(list->begin() + (number - 1));
    return 0;
}

void CDesktopManager::FreeDesktopEntries()
{
    m_localEntries.clear();
    m_networkEntries.clear();
    m_removableEntries.clear();
}

// ---- the data pane ----

void CDesktopManager::ClearItemArray()
{
    QList<qint32> removed;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        if (const ItemEntry* e = g_ItemArray.GetAt(i))
            removed.append(e->Item.ItemNo);
    g_ItemArray.RemoveAll();
    // A view must not paint entries that are gone.
    NotifyEntriesRemoved(removed);
}

void CDesktopManager::RefreshDataPane()
{
    const FolderData node = m_curNode;
    if (IMainView* view = MainFrame().GetMainView())
        view->RedisplayItems(node);
}
