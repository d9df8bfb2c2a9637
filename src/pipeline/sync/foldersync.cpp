#include "pipeline/sync/foldersync.h"

#include "pipeline/crypto/encryptfile.h"
#include "pipeline/import/importfile.h"
#include "pipeline/import/importjournal.h"
#include "pipeline/import/importkind.h"
#include "pipeline/sync/folderkinds.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/fs/regularfile.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/leadex.h"
#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbrecordsets.h"
#include "store/db/storedtext.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/exif/itemdates.h"
#include "store/files/filefunctions.h"
#include "store/files/filekind.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/services/mainframe.h"
#include "store/services/progress.h"
#include "store/sidefiles/sidefiles.h"
#include "store/sidefiles/sidefolderrule.h"
#include "store/sidefiles/workfiles.h"
#include "store/system/systeminfo.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// The imaging control's format ids of EXIF pictures (TIFF RGB, TIFF YCbCr,
// JPEG, JPEG 4:1:1).
bool IsExifFormat(int format)
{
    return format == 96 || format == 97 || format == 98 || format == 101;
}

// Format ids that may hold more than one page: PCX and the TIFF variants.
bool IsMultiPageFormat(int format)
{
    switch (format) {
    case 1:
    case 3:
    case 11:
    case 17:
    case 22:
    case 24:
    case 25:
    case 27:
    case 28:
    case 29:
    case 85:
    case 86:
    case 87:
    case 88:
    case 93:
    case 94:
    case 95:
        return true;
    default:
        return false;
    }
}

// Videos are listed by name alone: opening each one would make the check slow.
bool IsListedVideoName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = (dot < 0 ? name : name.mid(dot)).toUpper();
    static const QSet<QString> videos{QStringLiteral(".AVI"), QStringLiteral(".MPG"), QStringLiteral(".MPEG"),
        QStringLiteral(".MPEG2"), QStringLiteral(".WMV"), QStringLiteral(".DAT"), QStringLiteral(".ASF"),
        QStringLiteral(".MOV"), QStringLiteral(".3GP"), QStringLiteral(".3G2"), QStringLiteral(".MP4"),
        QStringLiteral(".MP2")};
    return videos.contains(ext);
}

// Only TIFF and PCX files can hold several pages; their first bytes tell them
// apart from everything else far more cheaply than a file-information read. Just
// those four bytes are read (a buffered read would fetch a whole block).
bool MayHoldPages(const QString& path)
{
    // Only a regular file is opened (a device or pipe could block the check).
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0)
        return true; // let the control decide
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return true; // let the control decide
    }
    char head[4] = {};
    if (file.read(head, 4) != 4)
        return true;
    if ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0)
        || (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42))
        return true;
    return uchar(head[0]) == 0x0A; // PCX
}

// What the checks remember of files they have read, by path, with the size and
// last-write time the file had then: a file that changes is read again. Shared
// by a check on the window's thread and one on a worker.
struct SeenFile {
    qint64 size;
    qint64 modified;
    bool flag;
};

class SeenFiles
{
public:
    std::optional<bool> find(const QString& path, qint64 size, qint64 modified) const
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_files.constFind(path);
        if (it != m_files.constEnd() && it->size == size && it->modified == modified)
            return it->flag;
        return std::nullopt;
    }
    void insert(const QString& path, qint64 size, qint64 modified, bool flag)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // A bound on what is kept: past it the memory starts again.
        if (m_files.size() >= 200000)
            m_files.clear();
        m_files.insert(path, SeenFile{size, modified, flag});
    }

private:
    mutable std::mutex m_lock;
    QHash<QString, SeenFile> m_files;
};

SeenFiles& multiPageFiles()
{
    static SeenFiles files;
    return files;
}

// Whether the file holds several pages, remembered by its path, size and
// last-write time: a folder that is checked again reads nothing of the files
// that have not changed since. control is the caller's own.
bool IsMultiPageFile(CLead& control, const QString& full, const QFileInfo& info)
{
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    if (const std::optional<bool> known = multiPageFiles().find(full, size, modified))
        return *known;
    const bool multiPage = MayHoldPages(full) && control.Info().ReadFileInfo(full, 0, 0) == 0
        && IsMultiPageFormat(control.Info().InfoFormat()) && control.Info().InfoPageCount() > 1;
    multiPageFiles().insert(full, size, modified, multiPage);
    return multiPage;
}

bool IsJpegExt(const QString& ext)
{
    return ext.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

bool Cancelled(IRefreshProgress* progress)
{
    return progress && progress->CheckCancel() != 0;
}

void Status(IRefreshProgress* progress, const QString& text)
{
    if (progress)
        progress->SetStatusText(text);
}

// A file (or a link) is at the path; a folder of that name is not the item's file.
bool FileOnDisk(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return true;
    return info.exists() && !info.isDir();
}

int ItemTypeOfKind(int kind)
{
    switch (kind) {
    case IK_TEXT:
        return IT_TEXT;
    case IK_WEB:
        return IT_WEB;
    case IK_DOCUMENT:
        return IT_DOCUMENT;
    case IK_PICTURE:
        return IT_PICTURE;
    case IK_VIDEO:
        return IT_VIDEO;
    case IK_SOUND:
        return IT_SOUND;
    case IK_PDF:
        return IT_PDF;
    case IK_ENCRYPTED:
        return IT_ENCRYPTED_PICTURE;
    default:
        return IT_OTHER;
    }
}

// The side text beside a picture: UTF-8 when it reads as such, else code page 932
// as older albums wrote it.
QString DecodeSideText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return cp932::decode(bytes);
}

bool IsForbiddenLocalFolder(int nodeKind, const QString& path)
{
    if (NormalizeFolderKind(nodeKind) != NK_LOCAL_ALBUM)
        return false;
    const int where = ClassifyFolderLocation(path);
    return where == FolderIsProgram || where == FolderInProgram || where == FolderIsSystem
        || where == FolderInSystem || where == FolderSystemUnknown;
}

// Files that the imaging control read as not being in one of the EXIF formats.
// A registered JPEG without EXIF data never gets a side file, so an unchanged
// folder of them would otherwise be read file by file at every check.
SeenFiles& notExifFiles()
{
    static SeenFiles files;
    return files;
}

bool refreshTree(IRefreshProgress* progress, FolderData& node, QSet<QString>& visited)
{
    if (Cancelled(progress))
        return true;
    QString path;
    if (g_DesktopManager.GetFolderPath(node, &path, true) != FP_OK)
        return true;
    if (NormalizeFolderKind(node.Kind) == 0)
        return false;
    if (IsForbiddenLocalFolder(node.Kind, path))
        return false;
    // Links are never entered; a bind mount could still bring a folder back.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty()) {
        if (visited.contains(canonical))
            return false;
        visited.insert(canonical);
    }
    if (CheckFolderChanges(progress, node))
        return true;
    QStringList names;
    if (!ListWalkableSubfolders(path, &names))
        return false;
    for (const QString& name : std::as_const(names)) {
        FolderData child = MakeChildFolderNode(node, name);
        if (refreshTree(progress, child, visited))
            return true;
    }
    return false;
}

} // namespace

// The rows a whole check reads at a time, each part a statement of its own.
constexpr int kRowsPerRead = 1024;

bool IsRefreshableItemType(int itemType)
{
    return itemType == IT_TEXT || itemType == IT_WEB || itemType == IT_PICTURE || itemType == IT_VIDEO;
}

QString FolderDisplayName(const FolderData& node)
{
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    if (!entry)
        return node.Path;
    if (kind == NK_REMOVABLE_ALBUM)
        return u'(' + entry->Volume + u')' + node.Path;
    QString name = AlbumFolderOf(entry->Path);
    while (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    if (!node.Path.isEmpty())
        name += u'/' + node.Path;
    return name;
}

bool RefreshFolderTree(IRefreshProgress* progress, FolderData& node)
{
    QSet<QString> visited;
    return refreshTree(progress, node, visited);
}

FolderCheckStep PrepareFolderCheck(IRefreshProgress* progress, FolderData& node, FolderCheckPlan* plan)
{
    const FolderCheckStep step = PrepareFolderCheckFolder(progress, node, plan);
    if (step != FolderCheckStep::Next)
        return step;
    // The rows are read first and changed after, so that no deletion runs under
    // an open cursor; the same parts as a check that leaves the window free.
    // Rows that cannot be read stop the check: without them every file would
    // be taken for a new one.
    FolderCheckStep read = FolderCheckStep::Next;
    while (read == FolderCheckStep::Next)
        read = ReadFolderCheckItems(plan, kRowsPerRead);
    return read == FolderCheckStep::Stop ? FolderCheckStep::Stop : FolderCheckStep::Next;
}

FolderCheckStep ReadFolderCheckItems(FolderCheckPlan* plan, int rows)
{
    if (plan->itemsRead)
        return FolderCheckStep::Done;
    CdbDatabase& db = g_DesktopManager.m_db;
    int read = 0;
    // A statement of its own for each part: nothing stays open between the
    // parts, and the window's own work on the album in between is not held up.
    // The order is the folder index's, as the whole walk reads them. The rest
    // of the last mother's rows and the rows of later mothers are asked for
    // apart: the engine seeks to both in the folder's index, where a
    // comparison of the pair walked every row read before, so that each part
    // of a big folder took longer than the last.
    const bool ok = db.IsOpen() && db.Guarded([&] {
        CdbItemRecordset rs(&db);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT * FROM (SELECT * FROM ItemMST WHERE FolderNo = ?1 AND MotherItemNo = ?2 "
                           "AND ItemNo > ?3 ORDER BY ItemNo LIMIT ?4) "
                           "UNION ALL SELECT * FROM (SELECT * FROM ItemMST WHERE FolderNo = ?1 "
                           "AND MotherItemNo > ?2 ORDER BY MotherItemNo, ItemNo LIMIT ?4) "
                           "ORDER BY MotherItemNo, ItemNo LIMIT ?4"),
            {plan->folder.FolderNo, plan->readMother, plan->readItem, rows}, dbReadOnly);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            ItemData item;
            ReadItemRecord(rs, item);
            ++read;
            plan->readMother = item.MotherItemNo;
            plan->readItem = item.ItemNo;
            if (item.ItemType == IT_STACK)
                continue;
            DecodeItemData(item);
            plan->items.push_back(std::move(item));
        }
        rs.Close();
        return true;
    });
    if (!ok)
        return FolderCheckStep::Stop;
    if (read < rows) {
        plan->itemsRead = true;
        return FolderCheckStep::Done;
    }
    return FolderCheckStep::Next;
}

namespace {

// Whether the folder and its album's disk are there to be compared: a folder
// that cannot be seen changes nothing.
bool FolderCheckDiskThere(const FolderCheckPlan& plan)
{
    // A disk or share that is not mounted must not cost the album its items.
    // The album's own database file tells whether its disk is there at all.
    if (!plan.albumFile.isEmpty() && !QFileInfo::exists(plan.albumFile))
        return false;
    const QFileInfo folderInfo(plan.path);
    return folderInfo.isDir() && folderInfo.isReadable();
}

} // namespace

FolderCheckStep PrepareFolderCheckFolder(IRefreshProgress* progress, FolderData& node, FolderCheckPlan* plan)
{
    return PrepareFolderCheckFolder(progress, node, plan, true);
}

FolderCheckStep PrepareFolderCheckFolder(
    IRefreshProgress* progress, FolderData& node, FolderCheckPlan* plan, bool lookAtDisk)
{
    *plan = FolderCheckPlan();
    if (Cancelled(progress))
        return FolderCheckStep::Stop;
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    if (!entry)
        return FolderCheckStep::Stop;
    const QString display = FolderDisplayName(node);
    if (albumKind != NK_LOCAL_ALBUM && albumKind != NK_NETWORK_ALBUM && albumKind != NK_REMOVABLE_ALBUM)
        return FolderCheckStep::Stop;
    plan->prefix = QStringLiteral("検索中...\n") + display;
    Status(progress, plan->prefix);
    // Files an import killed on the way named before its rows were committed
    // go before the listing, which would take them for new files. A check that
    // leaves the disk to its scan (after the first paint) runs on an album
    // whose open has done this already, and the window's thread must not
    // look at the album's files then.
    if (lookAtDisk)
        (void)RecoverInterruptedImports(&g_DesktopManager.m_db);

    FolderData folder = node;
    if (g_DesktopManager.GetFolderPath(folder, &plan->path, true) != FP_OK)
        return FolderCheckStep::Stop;

    if (albumKind != NK_REMOVABLE_ALBUM)
        plan->albumFile = entry->Path;
    // Looked at here, or by the scan before it lists the folder.
    plan->diskLookedAt = lookAtDisk;
    if (lookAtDisk && !FolderCheckDiskThere(*plan))
        return FolderCheckStep::Done;
    if (!folder.Path.isEmpty() && !IsItemCandidate(QFileInfo(plan->path).fileName(), true))
        return FolderCheckStep::Done;

    if (Cancelled(progress))
        return FolderCheckStep::Stop;
    Status(progress, plan->prefix + QStringLiteral("\nファイル確認"));

    CdbDatabase& db = g_DesktopManager.m_db;
    if (g_DesktopManager.LookupFolder(&db, folder, false))
        return FolderCheckStep::Done;
    node.AssignRow(folder);
    node.Kind = folder.Kind;
    node.DesktopNo = folder.DesktopNo;
    plan->folder = folder;
    plan->limit = MainFrame().Settings().FolderItemLimit();
    plan->sideFolder = db.GetItemDataFolder();
    return FolderCheckStep::Next;
}

FolderCheckStep ScanFolderCheck(IRefreshProgress* progress, const FolderCheckPlan& plan,
    FolderCheckScan* scan, const std::atomic<bool>* stop)
{
    *scan = FolderCheckScan();
    const auto stopped = [&] {
        if (!stop || !stop->load(std::memory_order_relaxed))
            return false;
        *scan = FolderCheckScan();
        return true;
    };
    struct ListedFile {
        QString name;
        bool consumed = false;
        qint64 size = 0;
        qint64 modified = 0; // last write, ms since the epoch
    };
    // The imaging control of this check alone: the scan may run beside the
    // window's thread, which uses the program's own.
    if (!plan.diskLookedAt && !FolderCheckDiskThere(plan))
        return FolderCheckStep::Done;
    CLead control;
    const QString& path = plan.path;
    const qsizetype room = qsizetype(plan.limit) + 10;
    std::vector<ListedFile> listed;
    listed.reserve(size_t(room));
    QHash<QString, qsizetype> listedIndex;
    QSet<QString> multiPage;
    {
        QDir dir(path);
        if (!dir.exists())
            return FolderCheckStep::Done;
        // One entry at a time: a big folder's list is never held whole, and a
        // check no longer wanted stops between two entries.
        QDirIterator entries(path, QDir::Files | QDir::Hidden | QDir::System);
        while (entries.hasNext()) {
            if (stopped())
                return FolderCheckStep::Stop;
            entries.next();
            const QFileInfo info = entries.fileInfo();
            const QString name = info.fileName();
            // A save, a copy or an import writes its file whole under a hidden
            // work name and renames it into place; one that was killed on the
            // way leaves the work file, which belongs to no item and which
            // nothing else would ever remove. A work file whose writer still
            // holds it (another copy or save under way) stays.
            if (IsWorkFileName(name)) {
                if (!ImportWorkUnderWay())
                    (void)RemoveAbandonedWorkFile(info.filePath());
                continue;
            }
            // Links are not followed out of the album; an item that already
            // names one keeps its row, since its file is there. Pipes, sockets and
            // devices are no items: reading one could wait for ever.
            if (info.isSymLink() || !info.isFile() || !IsItemCandidate(name, false))
                continue;
            if (GetFileKind(name) != FileKindAlbum)
                continue;
            if (!IsListedVideoName(name) && IsMultiPageFile(control, path + u'/' + name, info)) {
                multiPage.insert(name);
                continue;
            }
            if (qsizetype(listed.size()) >= room)
                continue;
            listedIndex.insert(name, qsizetype(listed.size()));
            listed.push_back(ListedFile{name, false, info.size(), info.lastModified().toMSecsSinceEpoch()});
        }
    }

    if (Cancelled(progress))
        return FolderCheckStep::Stop;
    Status(progress, plan.prefix + QStringLiteral("\n削除ファイル確認"));

    for (const ItemData& item : plan.items) {
        if (stopped())
            return FolderCheckStep::Stop;
        const QString name = item.Title + u'.' + item.Ext;
        const qsizetype at = listedIndex.value(name, -1);
        if (at >= 0 && !listed[size_t(at)].consumed) {
            listed[size_t(at)].consumed = true;
            const QString side = ExifSideFilePath(plan.sideFolder, item.ItemNo);
            // The side file is looked up for this item alone: the side folder
            // holds the whole album's, and listing it would cost the album's size
            // at every check of one folder.
            const ListedFile& file = listed[size_t(at)];
            const QString full = path + u'/' + name;
            if (item.ItemType == IT_PICTURE && IsJpegExt(item.Ext) && !side.isEmpty()
                && !notExifFiles().find(full, file.size, file.modified) && !FileOnDisk(side)
                && control.Info().ReadFileInfo(full, 0, 0) == 0) {
                if (IsExifFormat(control.Info().InfoFormat()))
                    scan->sideFiles.push_back({item, ExifPictureInfoOf(control)});
                else
                    notExifFiles().insert(full, file.size, file.modified, true);
            }
            continue;
        }
        // Removed: a file that is gone, a file that has become multi-page, and a
        // second row for a file another row already holds. Any other item whose
        // file is there stays, whatever the listing left out.
        const bool duplicate = at >= 0;
        const bool gone = !FileOnDisk(path + u'/' + name);
        if (!gone && !duplicate && !multiPage.contains(name))
            continue;
        scan->removed.push_back(FolderCheckScan::Removal{item, duplicate || !gone});
    }
    for (const ListedFile& file : listed)
        if (!file.consumed)
            scan->added.push_back(file.name);
    return FolderCheckStep::Next;
}

bool ApplyFolderCheckRemovals(
    const FolderCheckPlan& plan, const FolderCheckScan& scan, QList<qint32>* removed)
{
    return ApplyFolderCheckRemovals(plan, scan.sideFiles, scan.removed, removed);
}

bool ApplyFolderCheckRemovals(const FolderCheckPlan& plan,
    std::span<const FolderCheckScan::SideFile> sideFiles, std::span<const FolderCheckScan::Removal> removals,
    QList<qint32>* removed)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    for (const FolderCheckScan::SideFile& side : sideFiles)
        WriteItemExifXml(g_DesktopManager, side.item, plan.folder, plan.folder.Kind, plan.folder.DesktopNo,
            true, side.info);
    for (const FolderCheckScan::Removal& removal : removals) {
        const ItemData& item = removal.item;
        // A file that came back while the disk was read keeps its item.
        if (!removal.evenIfThere && FileOnDisk(plan.path + u'/' + item.Title + u'.' + item.Ext))
            continue;
        if (item.MotherItemNo != 0) {
            bool dissolved = false;
            // The DeleteItem below removes the page either way; this only keeps
            // the stack's page numbers whole, and a failure is in the error text.
            (void)db.RemoveStackItem(item.MotherItemNo, item.ItemNo, dissolved);
        }
        if (db.DeleteItem(item.ItemNo)) {
            DeleteItemSideFilesIn(plan.sideFolder, item.ItemNo);
            if (removed)
                removed->append(item.ItemNo);
        }
    }
    return false;
}

void RemoveFolderCheckRows(std::span<const FolderCheckScan::Removal> removals, QList<qint32>* removed)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    for (const FolderCheckScan::Removal& removal : removals) {
        const ItemData& item = removal.item;
        if (item.MotherItemNo != 0) {
            bool dissolved = false;
            // As in ApplyFolderCheckRemovals: the page goes with DeleteItem either way.
            (void)db.RemoveStackItem(item.MotherItemNo, item.ItemNo, dissolved);
        }
        if (db.DeleteItem(item.ItemNo) && removed)
            removed->append(item.ItemNo);
    }
}

int FolderCheckItemCount(const FolderCheckPlan& plan)
{
    int count = 0;
    // A failed count is left in the error text and counts as an empty folder;
    // the insert of each new row still fails on a database that cannot be read.
    (void)g_DesktopManager.m_db.CountFolderItems(plan.folder.FolderNo, count);
    return count;
}

bool CheckFolderChanges(IRefreshProgress* progress, FolderData& node)
{
    return CheckFolderChanges(progress, node, nullptr);
}

bool CheckFolderChanges(IRefreshProgress* progress, FolderData& node, QString* limitMessage)
{
    FolderCheckPlan plan;
    FolderCheckStep step = PrepareFolderCheck(progress, node, &plan);
    if (step != FolderCheckStep::Next)
        return step == FolderCheckStep::Stop;
    FolderCheckScan scan;
    step = ScanFolderCheck(progress, plan, &scan);
    if (step != FolderCheckStep::Next)
        return step == FolderCheckStep::Stop;
    (void)ApplyFolderCheckRemovals(plan, scan, nullptr);
    if (Cancelled(progress))
        return true;
    int count = FolderCheckItemCount(plan);
    for (const QString& name : scan.added) {
        if (Cancelled(progress))
            return true;
        if (AddNewFolderFiles(progress, plan.prefix, node, plan.path, name, name.toUpper(), count, plan.limit,
                1, nullptr, nullptr, limitMessage))
            return true;
    }
    return false;
}

namespace {

// The title and extension of a new file's item: the item keeps the name as it
// is on disk (names are case-sensitive here). false when the name makes no item.
bool SplitNewFileName(const QString& name, QString* title, QString* ext)
{
    if (GetFileKind(name) != FileKindAlbum)
        return false;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    *title = name.left(dot);
    *ext = name.mid(dot + 1);
    return !title->isEmpty() && !ext->isEmpty() && CheckFileNameChars(*title, *ext) == 0;
}

// What a new file is taken in as, read through `control`: its import kind,
// whether it is encrypted, and whether it is a plain item (a multi-page picture
// or a drawing: no thumbnail is made for it). false when the file cannot be read.
bool NewFileKind(CLead& control, const QString& full, int* kind, bool* encrypted, bool* plainItem)
{
    *encrypted = GetEncryptState(full) == 1;
    *plainItem = false;
    if (DetectImportKind(kind, full, false, nullptr, &control))
        return false;
    if (*kind == IK_PICTURE && !*encrypted) {
        if (control.Info().ReadFileInfo(full, 1, 0) == 0 && control.Info().InfoPageCount() >= 2) {
            *kind = IK_OTHER;
            *plainItem = true;
        }
    } else if (*kind == IK_DRAWING) {
        *kind = IK_OTHER;
        *plainItem = true;
    }
    return true;
}

// The folder's limit of items, told in a box or, with limitMessage, left there.
bool FolderFull(const QString& folderPath, QString* limitMessage)
{
    const QString text
        = folderPath + QStringLiteral("\nこのフォルダは登録上限を超えました。\n追加登録できません。");
    if (limitMessage) {
        *limitMessage = text;
        return true;
    }
    BringMainWindowToFront();
    ShowMessage(text, QString(), MB_OK);
    return true;
}

// Video files whose frames come through the movie library, which may be missing.
bool IsMovieFrameExt(const QString& ext)
{
    const QString lower = ext.toLower();
    return lower == QLatin1String("mov") || lower == QLatin1String("3gp") || lower == QLatin1String("3g2")
        || lower == QLatin1String("mp4");
}

} // namespace

ExaminedFile ExamineNewFolderFile(
    const QString& folderPath, const QString& name, int thumbFlag, bool quickTimeReady, bool kindOnly)
{
    ExaminedFile file;
    file.name = name;
    QString title, ext;
    if (!SplitNewFileName(name, &title, &ext))
        return file;
    const QString full = folderPath + u'/' + name;
    if (full.size() > 260)
        return file;
    // A control of this call's own: g_WorkImage belongs to the album's thread.
    CLeadEx control;
    int kind = 0;
    bool encrypted = false, plainItem = false;
    if (!NewFileKind(control, full, &kind, &encrypted, &plainItem))
        return file;
    if (kind == IK_SPOOL) {
        // A spool file is imported as it is found, through the album.
        file.outcome = ExaminedFile::Outcome::Direct;
        return file;
    }
    file.outcome = ExaminedFile::Outcome::Register;
    ItemData& item = file.item;
    item.ItemNo = 0;
    item.Title = title;
    item.Ext = ext;
    item.ItemType = ItemTypeOfKind(kind);
    item.ExtFlag = encrypted ? 1 : 0;
    if (kindOnly)
        return file;

    bool dated = false;
    if (!encrypted && IsJpegExt(ext) && control.Info().ReadFileInfo(full, 0, 0) == 0
        && IsExifFormat(control.Info().InfoFormat())) {
        // The side file takes the shooting date from the file: the new row's
        // date is only the present moment. It is written once the row is.
        const ExifPictureInfo info = ExifPictureInfoOf(control);
        CLead reader;
        reader.SetMethodErrorsEnabled(false);
        file.sideFile = BuildExifXmlDocument(reader, full, info, item, false);
        file.hasSideFile = true;
        dated = ExifDateTimeOf(file.sideFile, file.date);
    }
    if (!dated) {
        COleDateTime written;
        file.date = GetFileWriteTime(full, &written) && written.IsValid()
            ? COleDateTime(written.GetYear(), written.GetMonth(), written.GetDay(), written.GetHour(),
                written.GetMinute(), written.GetSecond())
            : GetNowSeconds();
    }
    if (encrypted)
        return file;
    if (!plainItem) {
        ItemThumbnailJob job;
        job.item = item;
        job.path = full;
        if (item.ItemType != IT_PICTURE)
            job.videoFile = full;
        if (thumbFlag == 0 || (IsMovieFrameExt(ext) && item.ItemType != IT_PICTURE && !quickTimeReady)
            || !RenderItemThumbnail(job, control, &file.thumb)) {
            file.outcome = ExaminedFile::Outcome::NoThumbnail;
            return file;
        }
        file.hasThumb = true;
    }
    const QString textPath = full + QStringLiteral(".txt");
    if (CheckIsDirectory(textPath) == 0) {
        QFile textFile;
        if (OpenRegularFile(textFile, textPath)) {
            const QByteArray bytes = textFile.readAll();
            if (!bytes.isEmpty()) {
                file.text = DecodeSideText(bytes);
                file.hasText = true;
            }
        }
    }
    return file;
}

bool RegisterExaminedFile(const ExaminedFile& file, FolderData& node, const QString& folderPath, int& count,
    int limit, ItemData* outItem, QString* limitMessage, qint32* sideItemNo, ExifXmlDocument* sideFile)
{
    if (file.outcome != ExaminedFile::Outcome::Register && file.outcome != ExaminedFile::Outcome::NoThumbnail)
        return false;
    if (count + 1 > limit)
        return FolderFull(folderPath, limitMessage);
    ++count;
    if (file.outcome == ExaminedFile::Outcome::NoThumbnail)
        return false;

    CdbDatabase& db = g_DesktopManager.m_db;
    ItemData item = file.item;
    item.ItemNo = 0;
    item.ItemDateTime = GetNowSeconds();
    item.FolderNo = node.FolderNo;
    item.Creator = GetLogonUserName();
    if (!db.AddItem(item))
        return false;
    // The side files a number whose rows were never committed may have left
    // are the caller's to clear, before it writes the item's own: the check
    // after the paint leaves every file of the album to its worker.
    if (file.hasSideFile && sideItemNo && sideFile) {
        *sideItemNo = item.ItemNo;
        *sideFile = file.sideFile;
    }
    item.ItemDateTime = file.date;
    // The item keeps the date it was added with; the failure is in the error text.
    (void)db.UpdateItem(CdbDatabase::UPD_DATE, item);

    ThumbPosData pos;
    pos.ItemNo = item.ItemNo;
    g_DesktopManager.ResetThumbPos(&db, pos);
    if (file.hasThumb) {
        ThumbData thumb = file.thumb;
        thumb.ItemNo = item.ItemNo;
        g_DesktopManager.StoreThumbnail(&db, thumb);
    }
    if (file.hasText) {
        ItemTextData text;
        text.ItemNo = item.ItemNo;
        text.TextDateTime = GetNowSeconds();
        text.Text = file.text;
        // The text file stays beside the item; the failure is in the error text.
        (void)db.SetItemText(text);
    }
    if (outItem)
        *outItem = item;
    return false;
}

bool WriteExaminedSideFile(const QString& dbPath, qint32 itemNo, const ExifXmlDocument& doc)
{
    const QString sideFolder = ExifFolderOf(dbPath);
    const QString path = ExifSideFilePath(dbPath, itemNo);
    return !sideFolder.isEmpty() && !path.isEmpty() && QDir().mkpath(sideFolder) && doc.WriteExifXML(path);
}

bool AddNewFolderFiles(IRefreshProgress* progress, QString prefix, FolderData& node, QString folderPath,
    QString name, QString upperName, int& count, int limit, int thumbFlag, ItemData* outItem,
    ThumbData* outThumb, QString* limitMessage)
{
    QString title, ext;
    if (!SplitNewFileName(name, &title, &ext))
        return false;

    Status(progress, prefix + u'/' + upperName + QStringLiteral("\n確認中..."));

    const QString full = folderPath + u'/' + name;
    if (full.size() > 260)
        return false;
    int kind = 0;
    bool encrypted = false;
    // Files that are registered as plain items: no thumbnail is made for them.
    bool plainItem = false;
    if (!NewFileKind(g_WorkImage, full, &kind, &encrypted, &plainItem))
        return false;

    if (kind == IK_SPOOL) {
        const int album = NormalizeFolderKind(node.Kind);
        if (album == 0)
            return false;
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(album, node.DesktopNo);
        if (entry && entry->ReadOnly) {
            kind = IK_OTHER;
            plainItem = true;
        } else {
            QString source = full;
            QString dest = folderPath + u'/';
            FolderData target = node;
            bool created = false;
            const int result = ImportFile(&g_DesktopManager.m_db, nullptr, nullptr, nullptr, source, dest,
                nullptr, nullptr, false, nullptr, &target, &created, &node, true, false);
            if (created && result != IMPORT_DONE)
                RemoveEmptyImportFolder(dest, node.Kind, node.DesktopNo);
            if (result == IMPORT_DONE) {
                DeleteFileForce(full);
                return false;
            }
            return result == IMPORT_FAILED;
        }
    }

    if (count + 1 > limit)
        return FolderFull(folderPath, limitMessage);
    ++count;

    Status(progress, prefix + u'/' + upperName + QStringLiteral("\n追加中..."));

    CdbDatabase& db = g_DesktopManager.m_db;
    ItemData item;
    item.ItemNo = 0;
    item.Title = title;
    item.Ext = ext;
    item.ItemType = ItemTypeOfKind(kind);
    item.ItemDateTime = GetNowSeconds();
    item.FolderNo = node.FolderNo;
    item.Creator = GetLogonUserName();
    item.ExtFlag = encrypted ? 1 : 0;
    if (!db.AddItem(item))
        return false;
    // A number whose rows were never committed may have left side files.
    DeleteItemSideFilesIn(db.GetItemDataFolder(), item.ItemNo);

    bool dated = false;
    if (!encrypted && IsJpegExt(ext) && g_WorkImage.Info().ReadFileInfo(full, 0, 0) == 0
        && IsExifFormat(g_WorkImage.Info().InfoFormat())) {
        // The side file takes the shooting date from the file: the new row's
        // date is only the present moment.
        WriteItemExifXml(
            g_DesktopManager, item, node, node.Kind, node.DesktopNo, false, ExifPictureInfoOf(g_WorkImage));
        COleDateTime date;
        if (ReadExifDateTime(item, date, &node)) {
            item.ItemDateTime = date;
            dated = true;
        }
    }
    if (!dated)
        item.ItemDateTime = GetItemFileDate(item.ItemNo);
    // The item keeps the date it was added with; the failure is in the error text.
    (void)db.UpdateItem(CdbDatabase::UPD_DATE, item);

    ThumbPosData pos;
    pos.ItemNo = item.ItemNo;
    g_DesktopManager.ResetThumbPos(&db, pos);

    ThumbData thumb;
    if (!encrypted) {
        if (!plainItem) {
            if (!MakeItemThumbnail(thumbFlag, &thumb, item, full, 0, false)) {
                if (db.DeleteItem(item.ItemNo))
                    DeleteItemSideFilesIn(db.GetItemDataFolder(), item.ItemNo);
                return false;
            }
            g_DesktopManager.StoreThumbnail(&db, thumb);
        }
        const QString textPath = full + QStringLiteral(".txt");
        if (CheckIsDirectory(textPath) == 0) {
            QFile file;
            if (OpenRegularFile(file, textPath)) {
                const QByteArray bytes = file.readAll();
                if (!bytes.isEmpty()) {
                    ItemTextData text;
                    text.ItemNo = item.ItemNo;
                    text.TextDateTime = GetNowSeconds();
                    text.Text = DecodeSideText(bytes);
                    // The text file stays beside the item; the failure is in
                    // the error text.
                    (void)db.SetItemText(text);
                }
            }
        }
    }
    if (outItem)
        *outItem = item;
    if (outThumb)
        *outThumb = thumb;
    return false;
}
