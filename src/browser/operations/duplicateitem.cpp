#include "browser/operations/duplicateitem.h"

#include "platform/imaging/formattables.h"
#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/files/copyfileprogress.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/records/siderows.h"
#include "store/services/progress.h"
#include "store/sidefiles/sidefiles.h"

namespace {

constexpr int kMaxCopyNumber = 1000;
// Linux names a file in at most this many UTF-8 bytes.
constexpr qsizetype kMaxNameBytes = 255;

QString CopySuffix(int n)
{
    return n == 1 ? QStringLiteral("のコピー") : QStringLiteral("のコピーその%1").arg(n);
}

enum class NameResult { Taken, Free, TooLong };

// Whether title.ext can be the copy's name in the folder.
NameResult TryName(
    CdbDatabase& db, qint32 folderNo, const QString& dir, const QString& title, const QString& ext)
{
    if (CheckPathExists(dir + title + u'.' + ext) == 0)
        return NameResult::Taken;
    bool found = false;
    int itemNo = 0;
    if (!db.FindItemByName(folderNo, title, ext, found, itemNo) || found)
        return NameResult::Taken;
    const int check = CheckFileNameChars(title, ext);
    if (check == -5 || (title + u'.' + ext).toUtf8().size() > kMaxNameBytes)
        return NameResult::TooLong;
    return check == 0 ? NameResult::Free : NameResult::Taken;
}

// The pages of a stack in page order; false when they cannot be read.
bool ReadPages(CdbDatabase& db, qint32 stackNo, std::vector<ItemData>& pages)
{
    pages.clear();
    if (!db.FirstStackPage(stackNo))
        return false;
    bool ok = true;
    for (;;) {
        ItemData page;
        bool end = false;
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

void Tell(ItemChanges& out, const QString& text, unsigned flags = MB_OK)
{
    out.messages.push_back({text, itemops::kDuplicateCaption, flags});
}

ItemChanges& Stop(ItemChanges& out, const QString& text = QString(), unsigned flags = MB_OK)
{
    if (!text.isEmpty())
        Tell(out, text, flags);
    out.stopped = true;
    return out;
}

} // namespace

namespace itemops {

ItemChanges DuplicateItem(const AlbumAccess& album, const ItemData& given, const DuplicateOptions& options)
{
    ItemChanges out;
    CdbDatabase& db = album.db;
    ItemData item = given;
    ICopyProgress* dlg = options.progress;
    if (options.onePage && item.ItemType == IT_STACK) {
        ItemData page;
        if (!db.GetStackPage(item.ItemNo, item.PageNo, page))
            return Stop(out, QStringLiteral("複製に失敗しました。"));
        item = page;
    }

    QString dir;
    if (!album.folderDir(item.FolderNo, &dir))
        return Stop(out);

    const bool stack = item.ItemType == IT_STACK;
    const QString shownName = stack ? item.Title : ItemFileName(item);
    if (dlg) {
        dlg->SetTexts(QString(), QStringLiteral("データ「 %1 」").arg(shownName));
        if (dlg->CheckCancel())
            return Stop(out);
    }

    // The files that make the item: its own, or its pages'.
    std::vector<ItemData> units;
    if (stack) {
        if (!ReadPages(db, item.ItemNo, units) || units.empty())
            return Stop(out, QStringLiteral("複製に失敗しました。"));
    } else {
        units.push_back(item);
    }
    // A row whose name would leave the folder names no file to copy, nor a
    // name to copy it under; the batch goes on, as for a missing file.
    for (const ItemData& unit : units) {
        if (!IsItemFileNameSafe(unit)) {
            Tell(out, UnsafeItemFileNameText(unit));
            return out;
        }
    }

    int count = 0;
    if (!db.CountFolderItems(item.FolderNo, count))
        return Stop(out, QStringLiteral("複製に失敗しました。"));
    const int limit = options.folderItemLimit;
    if (count + int(units.size()) > limit) {
        return Stop(out, QStringLiteral("データの登録は、各フォルダ %1 件までです").arg(limit),
            MB_OK | MB_ICONEXCLAMATION);
    }
    if (dlg)
        dlg->SetTexts(shownName, QString());

    // The copy's title: for a stack one that no stack of the folder bears, for
    // an item a name free on the disk and in the album.
    QString newTitle;
    for (int n = 1;; ++n) {
        if (n >= kMaxCopyNumber)
            return Stop(out, QStringLiteral("複製に失敗しました。"));
        const QString candidate = item.Title + CopySuffix(n);
        if (stack) {
            bool found = false;
            int other = 0;
            if (!db.FindItemByTitle(item.FolderNo, candidate, found, other))
                return Stop(out, QStringLiteral("複製に失敗しました。"));
            if (found)
                continue;
            if (CheckTitleChars(candidate) != 0)
                continue;
            newTitle = candidate;
            break;
        }
        const NameResult r = TryName(db, item.FolderNo, dir, candidate, item.Ext);
        if (r == NameResult::TooLong)
            return Stop(out, QStringLiteral("複製するにはファイル名が長すぎます。"));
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
                if (n >= kMaxCopyNumber)
                    return Stop(out, QStringLiteral("複製に失敗しました。"));
                const QString candidate = page.Title + CopySuffix(n);
                if (newFileTitles.contains(candidate, Qt::CaseInsensitive))
                    continue;
                const NameResult r = TryName(db, item.FolderNo, dir, candidate, page.Ext);
                if (r == NameResult::TooLong)
                    return Stop(out, QStringLiteral("複製するにはファイル名が長すぎます。"));
                if (r == NameResult::Free)
                    pageTitle = candidate;
            }
            newFileTitles.append(pageTitle);
        }
    } else {
        newFileTitles.append(newTitle);
    }

    for (const ItemData& unit : units) {
        if (CheckPathExists(ItemFilePath(dir, unit)) != 0) {
            Tell(out,
                QStringLiteral("データ「 %1.%2 」を複製しようとしましたが、ファイルを発見できませんでした。")
                    .arg(unit.Title, unit.Ext));
            return out;
        }
    }

    // The files first; whatever fails later takes the copies away again.
    QStringList copied;
    auto takeBack = [&copied] {
        for (const QString& file : copied)
            (void)DeleteFileForce(file); // a copy of our own making
    };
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
        const QString target = dir + newFileTitles.at(qsizetype(i)) + u'.' + unit.Ext;
        if (CopyFileProgress(ItemFilePath(dir, unit), target, 1, callback) != 0) {
            takeBack();
            return Stop(out);
        }
        copied.append(target);
    }

    int newNo = 0;
    const QStringList* pageTitles = stack ? &newFileTitles : nullptr;
    if (!db.CopyItemRecords(item.ItemNo, item.FolderNo, newTitle, pageTitles, newNo) || newNo <= 0) {
        takeBack();
        return Stop(out, QStringLiteral("複製に失敗しました。"));
    }
    ItemData copy;
    copy.ItemNo = newNo;
    if (!db.GetItem(copy)) {
        // The copy is made but its row cannot be read back: the folder is read again.
        out.reload = true;
        return Stop(out, QStringLiteral("複製に失敗しました。"));
    }
    (void)CopyItemSideFilesToNewItem(
        &db, item.ItemNo, &db, newNo, false); // side data only: the copy stands without it
    if (stack) {
        std::vector<ItemData> newPages;
        if (ReadPages(db, newNo, newPages))
            for (size_t i = 0; i < newPages.size() && i < units.size(); ++i)
                (void)CopyItemSideFilesToNewItem(
                    &db, units[i].ItemNo, &db, newPages[i].ItemNo, false); // likewise
    }
    // The copy is not placed yet: the next arrangement puts it.
    (void)db.SetThumbPos({newNo, 0, 0}); // without a row it is placed all the same

    out.inserted.push_back(copy);
    return out;
}

ItemChanges RegisterItemCopy(
    CdbDatabase& db, const ItemData& source, const QString& newTitle, const QString& ext)
{
    ItemChanges out;
    auto fail = [&out, &source] {
        out.stopped = true;
        out.failed.append(source.ItemNo);
        return out;
    };
    int newNo = 0;
    if (!db.CopyItemRecords(source.ItemNo, source.FolderNo, newTitle, nullptr, newNo) || newNo <= 0)
        return fail();
    ItemData copy;
    copy.ItemNo = newNo;
    if (!db.GetItem(copy)) {
        (void)db.DeleteItem(newNo); // its own rows, just made
        return fail();
    }
    if (!ext.isEmpty() && ext != copy.Ext) {
        copy.Ext = ext;
        if (!db.UpdateItem(CdbDatabase::UPD_TITLE, copy)) {
            // A row naming a file that is not there would be worse than none.
            (void)db.DeleteItem(newNo);
            return fail();
        }
    }
    (void)db.SetThumbPos({newNo, 0, 0}); // without a row it is placed all the same
    out.inserted.push_back(copy);
    return out;
}

} // namespace itemops
