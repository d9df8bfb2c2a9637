#include "pipeline/transfer/itemtransfer.h"

#include "pipeline/import/importfile.h"
#include "pipeline/transfer/clipboardblock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/copyfileprogress.h"
#include "store/files/filefunctions.h"
#include "store/files/filekind.h"
#include "store/files/itempath.h"
#include "store/records/siderows.h"
#include "store/services/mainframe.h"
#include "store/services/progress.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/mbstring.h"

#include <QCursor>
#include <QPoint>
#include <vector>

namespace {

class NoTransferHost final : public IItemTransferHost
{
public:
    ICopyProgress* ShowCopyProgress() override { return nullptr; }
    void CloseCopyProgress(ICopyProgress*) override { }
    IImportProgress* ShowImportProgress() override { return nullptr; }
    void CloseImportProgress(IImportProgress*) override { }
    const CItemPtrArray& ShownItems() override { return m_none; }
    int DuplicateEntry(ICopyProgress*, int) override { return TR_SKIP; }

private:
    CItemPtrArray m_none;
};

const QString kAbort = QStringLiteral("\n処理を中止します。");

QString OperationWord(bool move)
{
    return move ? QStringLiteral("移動") : QStringLiteral("コピー");
}

void Say(const QString& text)
{
    ShowMessage(text, QString(), MB_OK);
}

// A row the album could not take. A full disk is said as such, as the import
// says it: it is the one cause the user can mend.
void SayRowFailure(bool diskFull)
{
    Say(diskFull ? QStringLiteral("空き容量が不足しています。") + kAbort
                 : QStringLiteral("エラー：CITADB(1)"));
}

QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// The main frame stays disabled from the first transfer to the last way out.
class ModalScope
{
public:
    ModalScope()
    {
        BringMainWindowToFront();
        MainFrame().BeginModalState();
    }
    ~ModalScope()
    {
        MainFrame().EndModalState();
        BringMainWindowToFront();
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

bool SameAlbum(const FolderData& a, const FolderData& b)
{
    return AlbumKindOfNode(a.Kind) == AlbumKindOfNode(b.Kind) && a.DesktopNo == b.DesktopNo;
}

bool IsCurrentDb(const CdbDatabase* db)
{
    return db == &g_DesktopManager.m_db;
}

// The album number of the record's album among the registrations, 0 when none.
int FindRecordAlbum(const ClipboardItemRecord& record)
{
    const int kind = record.AlbumKind;
    const int group = kind & NK_GROUP_MASK;
    if ((kind & 7) != NK_ALBUM_ROOT || (group != NK_LOCAL && group != NK_NETWORK && group != NK_REMOVABLE))
        return 0;
    const int count = g_DesktopManager.GetDesktopCount(kind);
    if (group == NK_REMOVABLE) {
        for (int n = 1; n <= count; ++n) {
            const DesktopEntry* e = g_DesktopManager.GetDesktopEntry(kind, n);
            if (e && e->MediaID == record.MediaSerial)
                return n;
        }
        return 0;
    }
    if (record.AlbumDir.isEmpty())
        return 0;
    // The database file's own name is looked up without regard to case; the
    // folder that holds it is compared exactly.
    const QString wanted = WithSlash(record.AlbumDir);
    for (int n = 1; n <= count; ++n) {
        const DesktopEntry* e = g_DesktopManager.GetDesktopEntry(kind, n);
        if (!e)
            continue;
        const qsizetype slash = e->Path.lastIndexOf(u'/');
        if (slash < 0)
            continue;
        if (e->Path.left(slash + 1) == wanted
            && MakeUpperAscii(e->Path.mid(slash + 1)) == QStringLiteral("QF_DESKTOP.MDB"))
            return n;
    }
    return 0;
}

// One file of a transfer: a single item, or one page of a stack.
struct Unit {
    ItemData item;
    QString fileName;
};

// The item and, for a stack, its pages in page order.
bool ReadUnits(CdbDatabase* db, const ItemData& item, std::vector<Unit>& units)
{
    units.clear();
    if (item.ItemType != IT_STACK) {
        units.push_back({item, ItemFileName(item)});
        return true;
    }
    if (!db->FirstStackPage(item.ItemNo))
        return false;
    for (;;) {
        ItemData page;
        bool end = false;
        if (!db->NextItem(page, end)) {
            (void)db->EndItem(); // closing the walk; nothing depends on it
            return false;
        }
        if (end)
            break;
        units.push_back({page, ItemFileName(page)});
    }
    (void)db->EndItem(); // closing the walk; nothing depends on it
    return !units.empty();
}

// Steps 2 to 4 of every transfer: each file there, no item or file of its name
// in the destination. TR_DONE when all may go. A missing file skips only this
// item: the items after it in the block are still there and still wanted.
int CheckUnits(const std::vector<Unit>& units, const QString& sourcePath, CdbDatabase* destDb,
    qint32 destFolderNo, const QString& destPath)
{
    // A row whose name would leave its folder names no file of the album: the
    // item is passed over, and nothing of it is moved or copied.
    for (const Unit& u : units) {
        if (!IsItemFileNameSafe(u.item)) {
            Say(UnsafeItemFileNameText(u.item));
            return TR_SKIP;
        }
    }
    for (const Unit& u : units) {
        if (CheckIsDirectory(sourcePath + u.fileName) != 0) {
            Say(QStringLiteral("文書「 %1 」を発見できませんでした。").arg(u.fileName) + kAbort);
            return TR_SKIP;
        }
    }
    for (const Unit& u : units) {
        bool found = false;
        int no = 0;
        if (!destDb->FindItemByName(destFolderNo, u.item.Title, u.item.Ext, found, no)) {
            Say(QStringLiteral("エラーが発生しました。") + kAbort);
            return TR_STOP;
        }
        if (found) {
            Say(QStringLiteral("フォルダ内に同名の文書「 %1 」が存在します。").arg(u.fileName) + kAbort);
            return TR_SKIP;
        }
        if (CheckPathExists(destPath + u.fileName) == 0) {
            Say(QStringLiteral("フォルダ内に同名のファイル「 %1 」が存在します。").arg(u.fileName) + kAbort);
            return TR_SKIP;
        }
    }
    return TR_DONE;
}

// Moves or copies the files in order; on a failure the ones already done are
// taken back, so that the caller can take its rows back too. true on failure.
bool TransferFiles(ICopyProgress* dlg, const std::vector<Unit>& units, const QString& sourcePath,
    const QString& destPath, bool move)
{
    for (size_t i = 0; i < units.size(); ++i) {
        if (!MoveOrCopyFileWithProgress(dlg, sourcePath, destPath, units[i].fileName, move ? 0 : 1))
            continue;
        for (size_t j = 0; j < i; ++j) {
            if (move)
                MoveFileForce(destPath + units[j].fileName, sourcePath + units[j].fileName);
            else
                DeleteFileForce(destPath + units[j].fileName);
        }
        return true;
    }
    return false;
}

// Puts the item's cell at 0, 0 (making the row when there is none).
void ResetPosition(CdbDatabase* db, qint32 itemNo)
{
    ThumbPosData pos;
    pos.ItemNo = itemNo;
    bool found = false;
    if (!db->GetThumbPos(pos, found) || !found)
        g_DesktopManager.ResetThumbPos(db, pos);
    pos.ThumbPosX = 0;
    pos.ThumbPosY = 0;
    // The cell's place is cosmetic; a failure is left in the error text.
    (void)db->SetThumbPos(pos);
}

// Adds one item's rows and side rows to the destination album; its new number,
// 0 on failure. An item whose annotations or text cannot be carried over is not
// copied at all: a copy that silently lost them would look complete.
qint32 AddItemRows(CdbDatabase* sourceDb, CdbDatabase* destDb, const ItemData& source, qint32 destFolderNo)
{
    ItemData added = source;
    added.FolderNo = destFolderNo;
    added.MotherItemNo = 0;
    added.PageNo = 0;
    if (!destDb->AddItem(added))
        return 0;
    const qint32 newNo = added.ItemNo;
    auto undo = [&] {
        // Best effort: the caller reports the failure either way.
        (void)destDb->DeleteItem(newNo);
        return 0;
    };
    ItemAnnotations ann;
    ann.ItemNo = source.ItemNo;
    if (!sourceDb->GetAnnotations(ann))
        return undo();
    if (!ann.Lines.isEmpty()) {
        ann.ItemNo = newNo;
        if (!destDb->AddAnnotations(ann))
            return undo();
    }
    ItemTextData text;
    text.ItemNo = source.ItemNo;
    bool found = false;
    if (!sourceDb->GetItemText(text, found))
        return undo();
    if (found) {
        text.ItemNo = newNo;
        if (!destDb->SetItemText(text))
            return undo();
    }
    ThumbData thumb;
    thumb.ItemNo = source.ItemNo;
    found = false;
    if (sourceDb->GetThumbnail(thumb, found) && found) {
        thumb.ItemNo = newNo;
        g_DesktopManager.StoreThumbnail(destDb, thumb);
    }
    return newNo;
}

// The item named by the record in the source folder: for a stack record the
// stack that holds the named page, so that the stack goes with all its pages.
int LookUpItem(const ClipboardItemRecord& record, CdbDatabase* db, qint32 folderNo, const QString& title,
    const QString& ext, qint32& itemNo)
{
    bool found = false;
    int no = 0;
    if (!db->FindItemByName(folderNo, title, ext, found, no) || !found) {
        Say(QStringLiteral("文書「 %1.%2 」を発見できませんでした。").arg(title, ext) + kAbort);
        return TR_SKIP;
    }
    itemNo = no;
    if (record.IsStack) {
        ItemData page;
        page.ItemNo = no;
        if (db->GetItem(page) && page.MotherItemNo > 0)
            itemNo = page.MotherItemNo;
    }
    return TR_DONE;
}

} // namespace

IItemTransferHost& IItemTransferHost::Substitute()
{
    static NoTransferHost none;
    return none;
}

int MoveOrCopyItemWithinAlbum(bool move, ICopyProgress* dlg, CdbDatabase* db, QString sourcePath,
    qint32 itemNo, qint32 destFolderNo, QString destPath)
{
    sourcePath = WithSlash(sourcePath);
    destPath = WithSlash(destPath);
    ItemData item;
    item.ItemNo = itemNo;
    std::vector<Unit> units;
    if (!db->GetItem(item) || !ReadUnits(db, item, units)) {
        Say(QStringLiteral("エラーが発生しました。") + kAbort);
        return TR_STOP;
    }
    if (const int r = CheckUnits(units, sourcePath, db, destFolderNo, destPath); r != TR_DONE)
        return r;

    // A move renames the files first and then moves the rows in one
    // transaction; a copy writes its rows first. Either way a failure of the
    // second step takes the first back, so no row points to a file that is
    // elsewhere and no copied file stays without its item.
    qint32 resultNo = itemNo;
    if (move) {
        if (TransferFiles(dlg, units, sourcePath, destPath, true))
            return TR_STOP;
        if (!db->MoveItemToFolder(itemNo, destFolderNo, item.Title, nullptr)) {
            const bool full = db->LastErrorIsDiskFull();
            for (const Unit& u : units)
                MoveFileForce(destPath + u.fileName, sourcePath + u.fileName);
            SayRowFailure(full);
            return TR_STOP;
        }
    } else {
        int newNo = 0;
        if (!db->CopyItemRecords(itemNo, destFolderNo, item.Title, nullptr, newNo)) {
            SayRowFailure(db->LastErrorIsDiskFull());
            return TR_STOP;
        }
        resultNo = newNo;
        if (TransferFiles(dlg, units, sourcePath, destPath, false)) {
            // Best-effort clean-up of a copy that has already failed.
            (void)db->DeleteItem(resultNo);
            return TR_STOP;
        }
    }
    ResetPosition(db, resultNo);
    if (!move) {
        // A copied stack's pages come in the same page order as the originals.
        std::vector<Unit> copies;
        ItemData copy;
        copy.ItemNo = resultNo;
        if (db->GetItem(copy) && ReadUnits(db, copy, copies) && copies.size() == units.size()) {
            for (size_t i = 0; i < units.size(); ++i)
                CopyItemSideFilesToNewItem(db, units[i].item.ItemNo, db, copies[i].item.ItemNo, false);
        }
    }
    return TR_DONE;
}

int MoveOrCopyItemAcrossAlbums(bool move, ICopyProgress* dlg, CdbDatabase* sourceDb, QString sourcePath,
    qint32 itemNo, CdbDatabase* destDb, qint32 destFolderNo, QString destPath)
{
    sourcePath = WithSlash(sourcePath);
    destPath = WithSlash(destPath);
    ItemData item;
    item.ItemNo = itemNo;
    std::vector<Unit> units;
    if (!sourceDb->GetItem(item) || !ReadUnits(sourceDb, item, units)) {
        Say(QStringLiteral("エラーが発生しました。") + kAbort);
        return TR_STOP;
    }
    if (const int r = CheckUnits(units, sourcePath, destDb, destFolderNo, destPath); r != TR_DONE)
        return r;

    // The rows in the destination first, the files after: a failure of either
    // takes the new rows back and leaves the source as it was.
    std::vector<qint32> newNos;
    // Best-effort clean-up of a transfer that has already failed.
    auto undoRows = [&] {
        for (qint32 no : newNos)
            (void)destDb->DeleteItem(no);
    };
    for (const Unit& u : units) {
        const qint32 no = AddItemRows(sourceDb, destDb, u.item, destFolderNo);
        if (no == 0) {
            const bool full = destDb->LastErrorIsDiskFull();
            undoRows();
            SayRowFailure(full);
            return TR_STOP;
        }
        newNos.push_back(no);
    }
    qint32 resultNo = newNos.front();
    if (item.ItemType == IT_STACK) {
        ItemData stack = item;
        stack.FolderNo = destFolderNo;
        if (newNos.size() < 2 || !destDb->MakeStack(newNos.data(), int(newNos.size()), stack)) {
            const bool full = newNos.size() >= 2 && destDb->LastErrorIsDiskFull();
            undoRows();
            SayRowFailure(full);
            return TR_STOP;
        }
        // The new stack shows the page the old one showed.
        stack.PageNo = item.PageNo;
        if (!destDb->UpdateItem(CdbDatabase::UPD_CURPAGE, stack)) {
            const bool full = destDb->LastErrorIsDiskFull();
            newNos.assign(1, stack.ItemNo); // deleting the stack deletes its pages
            undoRows();
            SayRowFailure(full);
            return TR_STOP;
        }
        resultNo = stack.ItemNo;
        newNos.assign(1, resultNo); // deleting the stack deletes its pages
    }
    if (TransferFiles(dlg, units, sourcePath, destPath, move)) {
        undoRows();
        return TR_STOP;
    }
    ResetPosition(destDb, resultNo);
    std::vector<Unit> copies;
    ItemData copy;
    copy.ItemNo = resultNo;
    if (destDb->GetItem(copy) && ReadUnits(destDb, copy, copies) && copies.size() == units.size()) {
        for (size_t i = 0; i < units.size(); ++i)
            CopyItemSideFilesToNewItem(sourceDb, units[i].item.ItemNo, destDb, copies[i].item.ItemNo, move);
    }
    // The item has arrived whole. A source row that stays names a file that is
    // gone, and the folder synchronisation removes such rows.
    if (move)
        (void)sourceDb->DeleteItem(itemNo);
    return TR_DONE;
}

int TransferItemWithinAlbum(ICopyProgress* dlg, const ClipboardItemRecord& record, CdbDatabase* db,
    qint32 sourceFolderNo, qint32 destFolderNo, const QString& title, const QString& ext, QString sourcePath,
    QString destPath, bool move)
{
    qint32 itemNo = 0;
    if (const int r = LookUpItem(record, db, sourceFolderNo, title, ext, itemNo); r != TR_DONE)
        return r;
    return MoveOrCopyItemWithinAlbum(move, dlg, db, sourcePath, itemNo, destFolderNo, destPath);
}

int TransferItemAcrossAlbums(ICopyProgress* dlg, const ClipboardItemRecord& record, CdbDatabase* sourceDb,
    CdbDatabase* destDb, qint32 sourceFolderNo, qint32 destFolderNo, const QString& title, const QString& ext,
    QString sourcePath, QString destPath, bool move)
{
    qint32 itemNo = 0;
    if (const int r = LookUpItem(record, sourceDb, sourceFolderNo, title, ext, itemNo); r != TR_DONE)
        return r;
    return MoveOrCopyItemAcrossAlbums(
        move, dlg, sourceDb, sourcePath, itemNo, destDb, destFolderNo, destPath);
}

int DuplicateDroppedItem(ICopyProgress* dlg, const ClipboardItemRecord& record, CdbDatabase* sourceDb,
    qint32 sourceFolderNo, const QString& title, const QString& ext)
{
    Q_UNUSED(record);
    Q_UNUSED(sourceDb);
    FolderData selected;
    g_DesktopManager.GetSelection(&selected, nullptr);
    // Only while the item's folder is displayed.
    if (selected.Kind == NK_SEARCH_RESULT || selected.FolderNo != sourceFolderNo)
        return TR_SKIP;
    bool found = false;
    int itemNo = 0;
    if (!g_DesktopManager.m_db.FindItemByName(sourceFolderNo, title, ext, found, itemNo) || !found) {
        Say(QStringLiteral("文書「 %1.%2 」を発見できませんでした。").arg(title, ext) + kAbort);
        return TR_SKIP;
    }
    IItemTransferHost& host = Seam<IItemTransferHost>();
    const CItemPtrArray& shown = host.ShownItems();
    for (qsizetype i = 0; i < shown.GetSize(); ++i) {
        const ItemEntry* e = shown.GetAt(i);
        if (!e || e->IsStack || e->Item.ItemNo != itemNo)
            continue;
        return host.DuplicateEntry(dlg, int(i));
    }
    return TR_DONE;
}

int TransferDroppedItem(ICopyProgress* dlg, const ClipboardItemRecord& record, CdbDatabase* sourceDb,
    CdbDatabase* destDb, const FolderData& source, const FolderData& dest, bool move)
{
    if (!IsCurrentDb(sourceDb) && !IsCurrentDb(destDb))
        return TR_STOP;
    QString sourcePath;
    if (g_DesktopManager.GetFolderPath(source, &sourcePath, true) != FP_OK)
        return TR_STOP;
    sourcePath = WithSlash(sourcePath);
    const QString fileName = record.Title + u'.' + record.Ext;
    if (dlg)
        dlg->SetTexts(fileName, QString());

    if (AlbumKindOfNode(record.AlbumKind) != NK_REMOVABLE_ALBUM && CheckFolderExists(sourcePath) != 0) {
        Say(QStringLiteral("文書「 %1 」を発見できませんでした。").arg(fileName) + kAbort);
        return TR_SKIP;
    }

    if (!record.IsStack) {
        int count = 0;
        if (!destDb->CountFolderItems(dest.FolderNo, count)) {
            Say(QStringLiteral("エラーが発生しました。") + kAbort);
            return TR_STOP;
        }
        const int limit = MainFrame().Settings().FolderItemLimit();
        if (count + 1 > limit) {
            Say(QStringLiteral("データの登録は、各フォルダ %1 件までです。").arg(limit) + kAbort);
            return TR_STOP;
        }
    }

    if (SameAlbum(source, dest)) {
        if (source.FolderNo == dest.FolderNo) {
            if (move)
                return TR_STOP;
            const int r
                = DuplicateDroppedItem(dlg, record, sourceDb, source.FolderNo, record.Title, record.Ext);
            return r == TR_DONE || r == TR_SKIP ? r : TR_STOP;
        }
        QString destPath;
        if (g_DesktopManager.GetFolderPath(dest, &destPath, true) != FP_OK)
            return TR_STOP;
        const int r = TransferItemWithinAlbum(dlg, record, sourceDb, source.FolderNo, dest.FolderNo,
            record.Title, record.Ext, sourcePath, WithSlash(destPath), move);
        return r == TR_DONE || r == TR_SKIP ? r : TR_STOP;
    }
    QString destPath;
    if (g_DesktopManager.GetFolderPath(dest, &destPath, true) != FP_OK)
        return TR_STOP;
    const int r = TransferItemAcrossAlbums(dlg, record, sourceDb, destDb, source.FolderNo, dest.FolderNo,
        record.Title, record.Ext, sourcePath, WithSlash(destPath), move);
    return r == TR_DONE || r == TR_SKIP ? r : TR_STOP;
}

bool DropItemsOnFolder(const FolderData& dest, const QByteArray& block, bool move)
{
    QList<ClipboardItemRecord> records;
    // A block that does not read whole is refused as a whole: none of its
    // records can be trusted.
    if (!ReadPrivateClipboardBlock(block, records))
        return true;
    return DropItemRecordsOnFolder(dest, records, move);
}

bool DropItemRecordsOnFolder(const FolderData& dest, const QList<ClipboardItemRecord>& records, bool move)
{
    const QString word = OperationWord(move);
    if (records.isEmpty())
        return true;

    if (dest.Kind == NK_REMOVABLE_ALBUM || dest.Kind == NK_REMOVABLE_FOLDER) {
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, dest.DesktopNo);
        for (const ClipboardItemRecord& r : records) {
            if (r.AlbumKind != NK_REMOVABLE_ALBUM)
                continue;
            if (!entry || r.MediaSerial != entry->MediaID) {
                Say(QStringLiteral("リムーバブルメディアからリムーバブルメディアへのコピーはできません。")
                    + kAbort);
                return false;
            }
        }
    }

    QString destPath;
    if (g_DesktopManager.GetFolderPath(dest, &destPath, true) != FP_OK)
        return false;
    if (destPath.isEmpty()) {
        Say(word + QStringLiteral("先のフォルダを発見できませんでした。") + kAbort);
        return true;
    }
    if (CheckDestFolder(WithSlash(destPath), word))
        return true;
    const int destKind = AlbumKindOfNode(dest.Kind);
    if (destKind == 0)
        return true;
    CDesktopDBAccess destAccess;
    if (destAccess.Open(destKind, dest.DesktopNo) != 0) {
        Say(word + QStringLiteral("先のフォルダを発見できませんでした。") + kAbort);
        return true;
    }

    WaitCursor wait;
    ModalScope modal;
    ICopyProgress* dlg = nullptr;
    bool shown = false;
    struct DialogScope {
        ICopyProgress*& dlg;
        bool& shown;
        ~DialogScope()
        {
            if (shown)
                Seam<IItemTransferHost>().CloseCopyProgress(dlg);
        }
    } dialogScope{dlg, shown};

    for (const ClipboardItemRecord& record : records) {
        const int albumNo = FindRecordAlbum(record);
        if (albumNo == 0) {
            Say(word + QStringLiteral("元のフォルダを発見できませんでした。(2)") + kAbort);
            return true;
        }
        CDesktopDBAccess sourceAccess;
        if (sourceAccess.Open(AlbumKindOfNode(record.AlbumKind), albumNo) != 0) {
            Say(word + QStringLiteral("元のフォルダを発見できませんでした。(3)") + kAbort);
            return true;
        }
        if (!sourceAccess.UsesCurrentDesktop() && !destAccess.UsesCurrentDesktop())
            return true;

        FolderData source;
        source.FolderNo = 0;
        source.MediaID = record.MediaSerial;
        source.Path = record.FolderPath;
        source.Kind = record.FolderPath.isEmpty()
            ? record.AlbumKind
            : ((record.AlbumKind & NK_GROUP_MASK) | NK_ALBUM_CLASS | NK_SUBFOLDER);
        source.DesktopNo = albumNo;
        if (g_DesktopManager.LookupFolder(sourceAccess.GetDatabase(), source, true))
            return true;

        if (move && SameAlbum(source, dest) && source.FolderNo == dest.FolderNo)
            return false;

        if (!shown) {
            shown = true;
            dlg = Seam<IItemTransferHost>().ShowCopyProgress();
            if (dlg) {
                dlg->SetOperation(move ? 4 : 3);
                dlg->SetTexts(QString(), QString());
            }
        }
        const int r = TransferDroppedItem(
            dlg, record, sourceAccess.GetDatabase(), destAccess.GetDatabase(), source, dest, move);
        if (r != TR_DONE && r != TR_SKIP)
            return false;
    }
    return false;
}

bool DropFilesOnFolder(const FolderData& dest, const QStringList& names, bool move, bool atPoint, int x,
    int y, FolderData* parentNode)
{
    const QString word = OperationWord(move);
    for (const QString& name : names) {
        if (CheckFolderExists(name) == 0) {
            Say(QStringLiteral("「 %1 "
                               "」をインポートしようとしました。\nフォルダはインポートできません。\nインポー"
                               "トを中止します。")
                    .arg(name));
            return true;
        }
    }
    QString destPath;
    if (g_DesktopManager.GetFolderPath(dest, &destPath, true) != FP_OK)
        return false;
    if (destPath.isEmpty()) {
        Say(word + QStringLiteral("先のフォルダを発見できませんでした。") + kAbort);
        return true;
    }
    destPath = WithSlash(destPath);
    CDesktopDBAccess access;
    if (access.Open(AlbumKindOfNode(dest.Kind), dest.DesktopNo) != 0) {
        Say(word + QStringLiteral("先のフォルダを発見できませんでした。") + kAbort);
        return true;
    }

    ModalScope modal;
    IImportProgress* dlg = Seam<IItemTransferHost>().ShowImportProgress();
    const int baseX = atPoint ? x : 0;
    const int baseY = atPoint ? y : 0;
    for (int i = 0; i < names.size(); ++i) {
        QString name = names.at(i);
        if (CheckIsDirectory(name) != 0) {
            Say(QStringLiteral("「 %1 」を発見できませんでした。").arg(name) + kAbort);
            continue;
        }
        const QPoint pos(baseX + 20 * i, baseY + 20 * i - 40);
        if (dlg) {
            dlg->SetFileName(name);
            dlg->SetPos(0);
        }
        const QString savedPath = destPath;
        FolderData folder = dest;
        bool created = false;
        int result = -1;
        try {
            result = ImportFile(access.GetDatabase(), dlg, nullptr, nullptr, name, destPath, nullptr,
                atPoint ? &pos : nullptr, false, nullptr, &folder, &created, parentNode, false, false);
        } catch (...) {
            Say(word + QStringLiteral("中にエラーが発生しました。") + kAbort);
            result = -1;
        }
        if ((result == 0 || result == -1) && created)
            RemoveEmptyImportFolder(destPath, dest.Kind, dest.DesktopNo);
        if (result == -1)
            break;
        if (MainFrame().Settings().KankyoImportDate)
            destPath = savedPath;
    }
    if (dlg)
        Seam<IItemTransferHost>().CloseImportProgress(dlg);
    return false;
}
