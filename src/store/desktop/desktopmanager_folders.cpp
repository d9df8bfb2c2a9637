// The desktop manager's bridge between tree nodes, folder rows and the disk:
// finding or registering a folder's row by its relative path, and turning a
// folder node, a folder number or an item number into a disk path.
//
// A local or network album's root is the folder that holds its database file. A
// removable medium's album has its database in the per-user folder; its root is
// the mount point of whichever mounted volume carries the medium's serial. Every
// relative path read from a row is checked before it is joined onto a root
// (albumpaths.h), since the rows may come from another medium or a backup.
#include "platform/fs/volumes.h"
#include "platform/ui/messagebox.h"
#include "store/db/batchtransaction.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/services/mainframe.h"
#include "store/system/mbstring.h"

#include <QHash>
#include <optional>
#include <vector>

namespace {

// Told when the rows of vanished folders are to be removed but the album itself
// cannot be reached: a missing root would make every folder look vanished.
const QString kAlbumUnreachable
    = QStringLiteral("アルバム「%1」に接続できません。\n"
                     "ディスク、メディアまたはネットワークの接続を確認してください。\n"
                     "登録されているフォルダの情報は削除していません。");

enum AlbumGroup { NoGroup, LocalGroup, NetworkGroup, RemovableGroup };

AlbumGroup groupOf(int kind)
{
    if (kind == NK_LOCAL_ALBUM || kind == NK_LOCAL_FOLDER)
        return LocalGroup;
    if (kind == NK_NETWORK_ALBUM || kind == NK_NETWORK_FOLDER)
        return NetworkGroup;
    if (kind == NK_REMOVABLE_ALBUM || kind == NK_REMOVABLE_FOLDER)
        return RemovableGroup;
    if (!(kind & (NK_ALBUM_ROOT | NK_SUBFOLDER)))
        return NoGroup;
    switch (kind & NK_GROUP_MASK) {
    case NK_LOCAL:
        return LocalGroup;
    case NK_NETWORK:
        return NetworkGroup;
    case NK_REMOVABLE:
        return RemovableGroup;
    default:
        return NoGroup;
    }
}

// The folder kind that goes with an album kind.
int folderKindOf(int albumKind)
{
    switch (albumKind) {
    case NK_LOCAL_ALBUM:
        return NK_LOCAL_FOLDER;
    case NK_NETWORK_ALBUM:
        return NK_NETWORK_FOLDER;
    case NK_REMOVABLE_ALBUM:
        return NK_REMOVABLE_FOLDER;
    default:
        return NK_NONE;
    }
}

// Floppy drives are never searched for a medium: asking an empty one stalls.
bool isFloppy(const VolumeInfo& v)
{
    return v.device.startsWith(QStringLiteral("/dev/fd"));
}

QString withSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

// ---- folder rows ----

bool CDesktopManager::LookupFolder(CdbDatabase* db, FolderData& node, bool noRegister)
{
    if (!db)
        db = &m_db;
    // Folder names on disk are case-sensitive: "Summer" and "summer" are two rows.
    const QString& key = node.Path;
    FolderData row;
    bool found = false;
    const bool read = db->ForEachFolder([&](const FolderData& r) {
        if (r.Path != key)
            return true;
        row = r;
        found = true;
        return false;
    });
    if (!read)
        return true;

    if (!found) {
        if (noRegister)
            return true;
        row.AssignRow(node);
        // Without its row the node names no folder of the album: nothing may be
        // filed under it.
        if (!db->AddFolder(row)) {
            node.FolderNo = -1;
            return true;
        }
    }
    node.AssignRow(row);
    return false;
}

bool CDesktopManager::SyncFolderList(CdbDatabase* db, const QList<FolderData*>& nodes, bool noRegister)
{
    if (!db)
        db = &m_db;
    QHash<QString, FolderData> rows; // by exact path, as the file system names folders
    const bool read = db->ForEachFolder([&rows](const FolderData& row) {
        if (!rows.contains(row.Path))
            rows.insert(row.Path, row);
        return true;
    });
    if (!read)
        return true;

    bool failed = false;
    // The new rows go in under one transaction: a commit per row costs a flush
    // or more each, which made the first look into a folder of a thousand
    // folders take seconds. A row that cannot be added still fails alone.
    std::optional<CBatchTransaction> batch;
    std::vector<FolderData*> added;
    for (FolderData* node : nodes) {
        if (!node)
            continue;
        const auto match = rows.constFind(node->Path);
        if (match != rows.constEnd()) {
            node->AssignRow(*match);
        } else if (noRegister) {
            node->FolderNo = -1;
        } else {
            if (!batch)
                batch.emplace(*db); // not begun: each row commits on its own, as before
            FolderData row;
            row.AssignRow(*node);
            if (db->AddFolder(row)) {
                node->AssignRow(row);
                added.push_back(node);
            } else {
                node->FolderNo = -1;
                failed = true;
                if (batch->open() && !batch->alive()) {
                    // The engine ended the transaction: the rows added before
                    // are gone with it, and the next one starts another.
                    for (FolderData* gone : added)
                        gone->FolderNo = -1;
                    added.clear();
                    batch.reset();
                }
            }
        }
    }
    if (batch && batch->open() && !batch->commit()) {
        // None of the batch's rows was kept.
        for (FolderData* node : added)
            node->FolderNo = -1;
        failed = true;
    }
    return failed;
}

bool CDesktopManager::DeleteFolderRecord(CdbDatabase* db, qint32 folderNo)
{
    return (db ? db : &m_db)->DeleteFolder(folderNo);
}

int CDesktopManager::currentNodeKind(const FolderData& row) const
{
    // A folder row belongs to the album, also while the calendar shows one of its
    // days (the calendar's kind has 0x1000 in place of the album class).
    const int albumKind = (m_nCurKind & 0x1000) ? (m_nCurKind & 0xFF) | NK_ALBUM_CLASS : m_nCurKind;
    return row.Desktop ? albumKind : folderKindOf(albumKind);
}

void CDesktopManager::CompleteFolderData(FolderData& data)
{
    FolderData row;
    row.FolderNo = data.FolderNo;
    if (m_db.GetFolder(row))
        data.AssignRow(row);
    data.Kind = currentNodeKind(data);
    data.DesktopNo = m_nCurNo;
}

// ---- disk paths ----

bool CDesktopManager::findMedium(const DesktopEntry& entry, bool prompt)
{
    for (;;) {
        // The mount point where the medium was found last, when the same medium
        // is still mounted there (an emptied mount point answers for its parent).
        if (!m_strMediumRoot.isEmpty()) {
            const std::optional<VolumeInfo> v = Volumes().volumeOf(m_strMediumRoot);
            if (v && withSlash(v->rootPath) == m_strMediumRoot && v->hasSerial && v->serial == entry.MediaID)
                return true;
        }
        for (const VolumeInfo& v : Volumes().mountedVolumes()) {
            if (isFloppy(v) || (v.type != DRIVE_REMOVABLE && v.type != DRIVE_CDROM))
                continue;
            if (v.hasSerial && v.serial == entry.MediaID) {
                m_strMediumRoot = withSlash(v.rootPath);
                return true;
            }
        }
        if (!prompt)
            return false;
        MainFrameSettings& settings = MainFrame().Settings();
        // One refusal holds for the album until another album is opened, so a
        // burst of path requests asks only once.
        if (settings.m_bMediaPromptCancelled)
            return false;
        if (MainFrame().PromptMediaSwap(FormatVolumeSerial(entry.MediaID), entry.Volume) == IDCANCEL) {
            settings.m_bMediaPromptCancelled = 1;
            return false;
        }
    }
}

int CDesktopManager::GetFolderPath(const FolderData& node, QString* path, bool prompt)
{
    if (node.Kind == NK_NONE || node.Kind == NK_SEARCH_RESULT)
        return FP_NO_NODE;
    if (node.Kind & NK_GROUP_ROOT)
        return FP_GROUP_ROOT;
    if (!(node.Kind & NK_ALBUM_CLASS))
        return FP_NOT_ALBUM;

    QString root;
    switch (groupOf(node.Kind)) {
    case LocalGroup:
    case NetworkGroup: {
        const DesktopEntry* entry = GetDesktopEntry(node.Kind, node.DesktopNo);
        if (!entry)
            return FP_NOT_REGISTERED;
        root = AlbumFolderOf(entry->Path);
        break;
    }
    case RemovableGroup: {
        const DesktopEntry* entry = GetDesktopEntry(node.Kind, node.DesktopNo);
        if (!entry)
            return FP_NOT_REGISTERED;
        if (!findMedium(*entry, prompt))
            return FP_NO_MEDIUM;
        root = m_strMediumRoot;
        break;
    }
    case NoGroup:
        return FP_NO_GROUP;
    }

    const QString joined = JoinAlbumPath(root, node.Path);
    if (joined.isEmpty())
        return FP_UNSAFE_PATH;
    if (path)
        *path = joined;
    return FP_OK;
}

QString CDesktopManager::GetSelectedFolderDir(bool prompt)
{
    QString path;
    if (GetFolderPath(m_curNode, &path, prompt) != FP_OK)
        return {};
    return withSlash(path);
}

QString CDesktopManager::GetCurrentAlbumDir(bool prompt)
{
    FolderData node;
    node.FolderNo = 0;
    node.Kind = m_nCurKind;
    node.DesktopNo = m_nCurNo;
    QString path;
    if (GetFolderPath(node, &path, prompt) != FP_OK)
        return {};
    return withSlash(path);
}

bool CDesktopManager::GetFolderDirByNo(qint32 folderNo, QString* path, bool prompt)
{
    FolderData node;
    node.FolderNo = folderNo;
    // A number without a row is not reported: it resolves to the album's root.
    (void)m_db.GetFolder(node);
    node.FolderNo = folderNo;
    node.Kind = (m_nCurKind & NK_GROUP_MASK) | NK_ALBUM_CLASS | (node.Desktop ? NK_ALBUM_ROOT : NK_SUBFOLDER);
    node.DesktopNo = m_nCurNo;
    QString p;
    if (GetFolderPath(node, &p, prompt) != FP_OK)
        return false;
    if (path)
        *path = withSlash(p);
    return true;
}

bool CDesktopManager::GetItemFolder(qint32 itemNo, ItemData* item, QString* folderPath, bool prompt)
{
    ItemData it;
    it.ItemNo = itemNo;
    if (!m_db.GetItem(it))
        return false;
    if (item)
        *item = it;

    FolderData node;
    node.FolderNo = it.FolderNo;
    // A missing folder row is not reported: the path check below decides.
    (void)m_db.GetFolder(node);
    node.FolderNo = it.FolderNo;
    node.Kind = currentNodeKind(node);
    node.DesktopNo = m_nCurNo;
    QString folder;
    if (GetFolderPath(node, &folder, prompt) != FP_OK)
        return false;
    folder = withSlash(folder);
    if (folderPath)
        *folderPath = folder;

    if (it.ItemType != IT_STACK) {
        // The file name comes from the row: only a plain name names a file of
        // this folder.
        const QString path = ItemFilePath(folder, it);
        if (path.isEmpty() || CheckIsDirectory(path) != 0)
            return false;
    }
    return true;
}

void CDesktopManager::PurgeMissingFolders(int kind, int number)
{
    const DesktopEntry* entry = GetDesktopEntry(kind, number);
    if (!entry)
        return;

    QString base;
    bool reachable = false;
    if (kind == NK_LOCAL_ALBUM || kind == NK_NETWORK_ALBUM) {
        base = AlbumFolderOf(entry->Path);
        reachable = !base.isEmpty() && CheckFolderExists(base) == 0;
    } else if (kind == NK_REMOVABLE_ALBUM) {
        FolderData root;
        root.FolderNo = 0;
        root.MediaID = entry->MediaID;
        root.Label = entry->Volume;
        root.Desktop = true;
        root.ReadOnly = entry->ReadOnly != 0;
        root.Kind = NK_REMOVABLE_ALBUM;
        root.DesktopNo = number;
        reachable = GetFolderPath(root, &base, false) == FP_OK && CheckFolderExists(base) == 0;
    } else {
        return;
    }
    // Without its root every folder of the album would look vanished, and the
    // album would lose all its registrations to an unmounted disk or share.
    if (!reachable) {
        const QString name = entry->Volume.isEmpty() ? AlbumFolderOf(entry->Path) : entry->Volume;
        AfxMessageBox(kAlbumUnreachable.arg(name), MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    CDesktopDBAccess access;
    if (access.Open(kind, number) != 0)
        return;
    CdbDatabase* db = access.GetDatabase();

    std::vector<qint32> gone;
    (void)db->ForEachFolder([&](const FolderData& row) {
        if (row.Path.isEmpty())
            return true; // the root, which is there
        const QString full = JoinAlbumPath(base, row.Path);
        // A row that points outside the album names no folder of it; it is
        // left alone rather than judged.
        if (full.isEmpty())
            return true;
        const std::optional<VolumeInfo> volume = Volumes().volumeOf(full);
        if (!volume || (volume->type != DRIVE_FIXED && volume->type != DRIVE_REMOVABLE))
            return true;
        if (CheckPathExists(full) != 0)
            gone.push_back(row.FolderNo);
        return true;
    });
    // Best-effort tidying: a row that stays is found gone again next time.
    for (qint32 folderNo : gone)
        (void)db->DeleteFolder(folderNo);
}
