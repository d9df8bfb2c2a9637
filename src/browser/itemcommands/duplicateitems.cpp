// Duplicating items into their own folder ("のコピー", "のコピーその2" ...), and
// registering a copy whose file another part of the program wrote.
#include "browser/datapane/datashowpane.h"
#include "platform/imaging/formattables.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "shell/progress/dlgcopyprogress.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/copyfileprogress.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"

#include <memory>

namespace {

// Duplicates items inside the folder they already lie in: it finds free names, copies the files,
// then the database rows, then the side data, and adds the new entry to the view.
// DuplicateSelection and DuplicatePage both run DuplicateEntry, whose result tells a batch whether
// to stop. AddItemCopy begins at the rows, because its file is written before it is called. New
// entries go to the end of g_ItemArray, so indices collected earlier keep their meaning during a
// batch.
const QString kCaption = QStringLiteral("データの複製");
// The name searches give up when n reaches this value, so 999 is the highest number tried.
constexpr int kMaxCopyNumber = 1000;
// Linux names a file in at most this many UTF-8 bytes.
constexpr qsizetype kMaxNameBytes = 255;

// Numbers start at 1, and the first copy carries none: 1 gives "のコピー", 2 gives "のコピーその2".
QString CopySuffix(int n)
{
    return n == 1 ? QStringLiteral("のコピー") : QStringLiteral("のコピーその%1").arg(n);
}

// Taken tells the caller to try the next number. TooLong ends the search, since a higher number
// never makes the name shorter.
enum class NameResult { Taken, Free, TooLong };

// Whether title.ext can be the copy's name in the folder.
NameResult TryName(
    CdbDatabase& db, qint32 folderNo, const QString& dir, const QString& title, const QString& ext)
{
    if (CheckPathExists(dir + title + u'.' + ext) == 0)
        return NameResult::Taken;
    bool found = false;
    int itemNo = 0;
    // The album is asked as well as the disk, because a row can hold a name whose file is absent.
    // A failed query counts as Taken, so the name is never handed out unchecked.
    if (!db.FindItemByName(folderNo, title, ext, found, itemNo) || found)
        return NameResult::Taken;
    const int check = CheckFileNameChars(title, ext);
    // The length is measured in UTF-8 bytes, not characters. "のコピー" alone takes 12 bytes, so with
    // ".jpg" a title of 239 ASCII letters just fits (239 + 12 + 4 = 255).
    if (check == -5 || (title + u'.' + ext).toUtf8().size() > kMaxNameBytes)
        return NameResult::TooLong;
    return check == 0 ? NameResult::Free : NameResult::Taken;
}

// The pages of a stack in page order; false when they cannot be read.
bool ReadPages(CdbDatabase& db, qint32 stackNo, std::vector<ItemData>& pages)
{
    // Cleared before the cursor opens, so a failed open leaves the caller an empty list and not
    // old pages.
    pages.clear();
    if (!db.FirstStackPage(stackNo))
        return false;
    bool ok = true;
    for (;;) {
        ItemData page;
        bool end = false;
        // A read error and the end of the pages both leave the loop, but only the error makes the
        // result false. The cursor is closed in both cases.
        if (!db.NextItem(page, end)) {
            ok = false;
            break;
        }
        if (end)
            break;
        pages.push_back(page);
    }
    (void)db.EndItem(); // closing a read cursor
    return ok;
}

void Tell(const QString& text, unsigned type = MB_OK)
{
    BringMainWindowToFront();
    ShowMessage(text, kCaption, type);
}

} // namespace

// Runs the whole selection under one progress window. The views are arranged and reloaded once at
// the end, which is why DuplicateEntry is told not to arrange.
void CDataShowPane::DuplicateSelection()
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return;
    const std::vector<int> indices = SelectedIndices();
    BringMainWindowToFront();
    // Paired with EndModalState below; nothing between the two may return early, or the frame
    // would stay in its modal state.
    m_frame.BeginModalState();
    {
        CDlgCopyProgress dlg;
        dlg.SetOperation(1);
        dlg.SetTexts(QString(), QString());
        (void)dlg.Create(&m_frame); // without the window the duplicates run all the same
        // A true result ends the batch. An item without an entry or with a missing source file
        // gives false, so the remaining items are still copied.
        for (const int index : indices)
            if (DuplicateEntry(&dlg, index, false, true, false))
                break;
        ArrangeItemViews(0, 1);
        m_frame.EndModalState();
        BringMainWindowToFront();
        dlg.DestroyWindow();
    }
    // Also reached after a stop, because the copies finished before it remain.
    ReloadAfterItemChange(-1);
}

// For a stack, onePage copies just the page its PageNo points to. There is no progress window,
// hence no cancelling, and the copy is arranged at once because no reload follows.
void CDataShowPane::DuplicatePage(int index)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return;
    (void)DuplicateEntry(nullptr, index, true, true, true); // one item: nothing follows it
}

// Returns true when a batch must stop: cancelled, not writable, folder full, no usable name, or a
// copy or database failure. Returns false after a finished copy, and also when the index has no
// entry or a source file is missing. dlg may be null.
bool CDataShowPane::DuplicateEntry(ICopyProgress* dlg, int index, bool onePage, bool addView, bool arrange)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT)
        return true;
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return false;
    CdbDatabase& db = g_DesktopManager.m_db;
    ItemData item = entry->Item;
    if (onePage && item.ItemType == IT_STACK) {
        ItemData page;
        if (!db.GetStackPage(item.ItemNo, item.PageNo, page)) {
            Tell(QStringLiteral("複製に失敗しました。"));
            return true;
        }
        // From here the page takes the stack's place, so its own number, title and file are the
        // ones copied.
        item = page;
    }

    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    if (node.ReadOnly || (album && album->ReadOnly)) {
        ShowMessage(
            QStringLiteral("このメディアは書き込みできません。"), kCaption, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    FolderData folder;
    // The folder comes from the item and not from the selected node, so the copy lands beside its
    // original.
    folder.FolderNo = item.FolderNo;
    g_DesktopManager.CompleteFolderData(folder);
    QString dir;
    if (g_DesktopManager.GetFolderPath(folder, &dir, true) != FP_OK)
        return true;
    dir += u'/';

    const bool stack = item.ItemType == IT_STACK;
    const QString shownName = stack ? item.Title : ItemFileName(item);
    if (dlg) {
        dlg->SetTexts(QString(), QStringLiteral("データ「 %1 」").arg(shownName));
        if (dlg->CheckCancel())
            return true;
    }

    // The files that make the item: its own, or its pages'.
    std::vector<ItemData> units;
    if (stack) {
        if (!ReadPages(db, item.ItemNo, units) || units.empty()) {
            Tell(QStringLiteral("複製に失敗しました。"));
            return true;
        }
    } else {
        units.push_back(item);
    }

    int count = 0;
    if (!db.CountFolderItems(item.FolderNo, count)) {
        Tell(QStringLiteral("複製に失敗しました。"));
        return true;
    }
    const int limit = m_frame.Settings().FolderItemLimit();
    // A stack weighs as many items as it has pages: with a limit of 1000 and 996 items present, a
    // five-page stack is refused (1001), while 995 present lets it through.
    if (count + int(units.size()) > limit) {
        ShowMessage(QStringLiteral("データの登録は、各フォルダ %1 件までです").arg(limit), kCaption,
            MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    if (dlg)
        dlg->SetTexts(shownName, QString());

    // The copy's title: for a stack one that no stack of the folder bears, for
    // an item a name free on the disk and in the album.
    QString newTitle;
    for (int n = 1;; ++n) {
        if (n >= kMaxCopyNumber) {
            Tell(QStringLiteral("複製に失敗しました。"));
            return true;
        }
        const QString candidate = item.Title + CopySuffix(n);
        // A stack has no file of its own, so its title is checked against the album alone and not
        // against the disk.
        if (stack) {
            bool found = false;
            int other = 0;
            if (!db.FindItemByTitle(item.FolderNo, candidate, found, other)) {
                Tell(QStringLiteral("複製に失敗しました。"));
                return true;
            }
            if (found)
                continue;
            if (CheckTitleChars(candidate) != 0)
                continue;
            newTitle = candidate;
            break;
        }
        const NameResult r = TryName(db, item.FolderNo, dir, candidate, item.Ext);
        if (r == NameResult::TooLong) {
            Tell(QStringLiteral("複製するにはファイル名が長すぎます。"));
            return true;
        }
        if (r == NameResult::Free) {
            newTitle = candidate;
            break;
        }
    }
    // A stack's pages get copy names of their own the same way.
    QStringList newFileTitles;
    if (stack) {
        for (const ItemData& page : units) {
            QString pageTitle;
            for (int n = 1; pageTitle.isEmpty(); ++n) {
                if (n >= kMaxCopyNumber) {
                    Tell(QStringLiteral("複製に失敗しました。"));
                    return true;
                }
                const QString candidate = page.Title + CopySuffix(n);
                // Names chosen for earlier pages are neither on the disk nor in the album yet, so
                // TryName cannot see them. Two pages titled "A" thus become "Aのコピー" and
                // "Aのコピーその2".
                if (newFileTitles.contains(candidate, Qt::CaseInsensitive))
                    continue;
                const NameResult r = TryName(db, item.FolderNo, dir, candidate, page.Ext);
                if (r == NameResult::TooLong) {
                    Tell(QStringLiteral("複製するにはファイル名が長すぎます。"));
                    return true;
                }
                if (r == NameResult::Free)
                    pageTitle = candidate;
            }
            newFileTitles.append(pageTitle);
        }
    } else {
        newFileTitles.append(newTitle);
    }

    // Every source is checked before the first copy, so a stack with one missing page leaves
    // nothing behind.
    for (const ItemData& unit : units) {
        if (CheckPathExists(ItemFilePath(dir, unit)) != 0) {
            Tell(QStringLiteral("データ「 %1.%2 」を複製しようとしましたが、ファイルを発見できませんでした。")
                     .arg(unit.Title, unit.Ext));
            return false;
        }
    }

    // The files first; whatever fails later takes the copies away again.
    QStringList copied;
    auto takeBack = [&copied] {
        for (const QString& file : copied)
            (void)DeleteFileForce(file); // a copy of our own making
    };
    // Cancelling is asked for at step 1 and answered with -1; step 2 only changes the text.
    // Without a window the answer is always 0.
    const CopyProgressCallback callback = [dlg](int step, qint64, qint64) {
        const QString cancelling = QStringLiteral("キャンセル処理中...");
        if (!dlg)
            return 0;
        if (step == 1 && dlg->CheckCancel()) {
            dlg->SetTexts(cancelling, QString());
            return -1;
        }
        if (step == 2)
            dlg->SetTexts(cancelling, QString());
        return 0;
    };
    for (size_t i = 0; i < units.size(); ++i) {
        const ItemData& unit = units[i];
        // newFileTitles runs parallel to units; for a single item it holds just newTitle.
        const QString target = dir + newFileTitles.at(qsizetype(i)) + u'.' + unit.Ext;
        if (CopyFileProgress(ItemFilePath(dir, unit), target, 1, callback) != 0) {
            takeBack();
            return true;
        }
        copied.append(target);
    }

    int newNo = 0;
    const QStringList* pageTitles = stack ? &newFileTitles : nullptr;
    // The page titles go in the same order as the copied files, so each new row names its own
    // file. They are null for a single item.
    if (!db.CopyItemRecords(item.ItemNo, item.FolderNo, newTitle, pageTitles, newNo) || newNo <= 0) {
        takeBack();
        Tell(QStringLiteral("複製に失敗しました。"));
        return true;
    }
    ItemData copy;
    copy.ItemNo = newNo;
    // The rows now name the copied files, so a failure from here on no longer takes the files
    // away.
    if (!db.GetItem(copy)) {
        Tell(QStringLiteral("複製に失敗しました。"));
        return true;
    }
    (void)CopyItemSideFiles(
        &db, item.ItemNo, &db, newNo, false); // side data only: the copy stands without it
    if (stack) {
        std::vector<ItemData> newPages;
        // Old and new pages are both read in page order and paired by position; the shorter list
        // ends the loop.
        if (ReadPages(db, newNo, newPages))
            for (size_t i = 0; i < newPages.size() && i < units.size(); ++i)
                (void)CopyItemSideFiles(&db, units[i].ItemNo, &db, newPages[i].ItemNo, false); // likewise
    }
    // The copy is not placed yet: the next arrangement puts it.
    (void)db.SetThumbPos({newNo, 0, 0}); // without a row it is placed all the same

    if (addView) {
        if (dlg)
            dlg->SetTexts(QString(), QStringLiteral("表示更新処理中"));
        ThumbData thumb;
        bool found = false;
        if (stack) {
            ItemData page;
            if (!db.GetStackPageThumb(newNo, copy.PageNo, page, thumb, found))
                found = false;
        } else {
            thumb.ItemNo = newNo;
            if (!db.GetThumbnail(thumb, found))
                found = false;
        }
        // Without a stored thumbnail the view gets an empty one that carries only the new number,
        // so the copy still appears.
        if (!found) {
            thumb = ThumbData();
            thumb.ItemNo = newNo;
        }
        auto added = std::make_unique<ItemEntry>();
        added->Item = copy;
        const int at = int(g_ItemArray.GetSize());
        (void)g_ItemArray.SetAtGrow(at, std::move(added));
        AddItemView(at, &thumb, 0, 0, 0, 0, 0);
        if (arrange)
            ArrangeItemViews(0, 1);
    }
    return false;
}

// Makes rows and a view entry for a copy whose file already exists; it copies no file and looks
// for no free name. newItemNo may be null; otherwise it stays 0 on every failure.
bool CDataShowPane::AddItemCopy(int index, qint32* newItemNo, const QString& newTitle, const QString& ext)
{
    if (newItemNo)
        *newItemNo = 0;
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return false;
    CdbDatabase& db = g_DesktopManager.m_db;
    const ItemData item = entry->Item;
    int newNo = 0;
    if (!db.CopyItemRecords(item.ItemNo, item.FolderNo, newTitle, nullptr, newNo) || newNo <= 0)
        return false;
    ItemData copy;
    copy.ItemNo = newNo;
    if (!db.GetItem(copy))
        return false;
    // The copied row may carry another extension than the written file, for instance after saving
    // in a different format, so it is corrected before the entry is shown.
    if (!ext.isEmpty() && ext != copy.Ext) {
        copy.Ext = ext;
        if (!db.UpdateItem(CdbDatabase::UPD_TITLE, copy)) {
            // A row naming a file that is not there would be worse than none.
            (void)db.DeleteItem(newNo); // its own rows, just made
            return false;
        }
    }
    if (newItemNo)
        *newItemNo = newNo;
    (void)db.SetThumbPos({newNo, 0, 0}); // without a row it is placed all the same
    ThumbData thumb;
    bool found = false;
    thumb.ItemNo = newNo;
    if (!db.GetThumbnail(thumb, found) || !found) {
        thumb = ThumbData();
        thumb.ItemNo = newNo;
    }
    auto added = std::make_unique<ItemEntry>();
    added->Item = copy;
    const int at = int(g_ItemArray.GetSize());
    (void)g_ItemArray.SetAtGrow(at, std::move(added));
    // The entry is added but not arranged here; that is left to the caller.
    AddItemView(at, &thumb, 0, 0, 0, 0, 0);
    return true;
}
