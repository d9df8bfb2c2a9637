// The distribution of the current folder's items into sub-folders named after
// their dates. A stack goes whole: its pages' files, then its rows in one step,
// so that no stack is ever split between two folders. The rows of single items
// are written after their files have moved, in one statement.
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/treemovieplayer.h"
#include "browser/mainview/mainview.h"
#include "pipeline/import/datefolders.h"
#include "pipeline/sync/folderkinds.h"
#include "platform/ui/messagebox.h"
#include "shell/progress/dlgprogresstext.h"
#include "store/db/batchtransaction.h"
#include "store/db/folderfilerows.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/folderfilemover.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

namespace {

// A file moved by the run: its name in the folder, and where it went.
struct MovedFile {
    QString name;
    QString targetDir;
    QString targetName;
};

} // namespace

struct CDesktopTreeCtrl::DistributeRun {
    FolderData folder; // the current folder
    QString folderPath; // its disk path, with a trailing "/"
    TreeNode commandNode = 0; // the date folders are made below it
    int limit = 2000;
    std::array<QString, 4> dateFormat; // of the date folders' names
    // Every date folder's name by its date (year * 10000 + month * 100 + day).
    QHash<int, QString> dateNames;
    // The date folders met so far in this run: their rows and item counts.
    struct Target {
        FolderData row;
        QString dir; // its disk path, without a trailing "/"
        int count = 0;
        // Single items whose files are in the folder and whose rows are still
        // to be written.
        QList<CdbDatabase::ItemMove> pending;
    };
    QHash<QString, Target> targets;
    // The album's folder rows by path (the first of a path), read once before
    // the run, so that a date folder met for the first time is found or added
    // without walking every row again; rowsKnown false: they could not be read
    // at once, and each is looked up on its own.
    QHash<QString, FolderData> folderRows;
    bool rowsKnown = false;
    // Every file moved by the run so far, for a run whose rows are lost.
    QList<MovedFile> moved;
    bool madeFolder = false;
    // Moves the files by name, the folders opened once for the run.
    std::optional<CFolderFileMover> mover;
};

namespace {

const QString kCounter = QStringLiteral("その");
// How long the run goes on before its progress dialog appears.
constexpr int kProgressDelayMs = 500;

// Puts moved files back into the folder (with its trailing "/") where they
// came from, last first.
void moveBack(const QString& folderPath, const QList<MovedFile>& moved)
{
    for (qsizetype i = moved.size() - 1; i >= 0; --i)
        (void)MoveFileForce(moved[i].targetDir + QLatin1Char('/') + moved[i].targetName,
            folderPath + moved[i].name); // nothing better remains to be done
}

} // namespace

void CDesktopTreeCtrl::OnDistributeByDate()
{
    FolderData folder;
    g_DesktopManager.GetSelection(&folder, nullptr);
    CdbDatabase& db = g_DesktopManager.m_db;
    int count = 0;
    if (!db.IsOpen() || folder.FolderNo < 0 || !db.CountFolderItems(folder.FolderNo, count) || count == 0) {
        ShowMessage(QStringLiteral("振り分けの対象となるファイルがありません。"));
        return;
    }
    (void)CloseTreeMoviePlayer(Browser()); // the folder is shown anew afterwards

    CDlgProgressText dlg(QStringLiteral("フォルダ振り分け中です。"));
    // A run over a few hundred items is done before a dialog would be seen.
    dlg.CreateAfter(this, kProgressDelayMs);
    dlg.SetRange(0, count);
    dlg.SetPos(0);

    DistributeRun run;
    run.folder = folder;
    run.commandNode = m_hCommandNode;
    run.limit = MainFrame().Settings().FolderItemLimit();
    run.dateFormat = MainFrame().Settings().KankyoImportDateFormat;

    // Every row of the folder, read before anything moves, in the order the
    // items were added: the top-level items, and each stack's pages in page
    // order.
    QList<ItemData> tops;
    QHash<qint32, QList<ItemData>> pages;
    QList<ItemData> rows;
    rows.reserve(count);
    bool ok = g_DesktopManager.GetFolderPath(folder, &run.folderPath, false) == FP_OK
        && ReadFolderFileRows(db, folder.FolderNo, rows);
    if (ok) {
        run.folderPath += QLatin1Char('/');
        run.mover.emplace(run.folderPath);
        tops.reserve(rows.size());
        for (ItemData& item : rows) {
            if (item.MotherItemNo != 0)
                pages[item.MotherItemNo].append(std::move(item));
            else
                tops.append(std::move(item));
        }
        rows.clear();
        run.rowsKnown = db.ForEachFolder([&run](const FolderData& row) {
            if (!run.folderRows.contains(row.Path))
                run.folderRows.insert(row.Path, row);
            return true;
        });
        if (!run.rowsKnown)
            run.folderRows.clear();
    }
    for (QList<ItemData>& list : pages)
        std::stable_sort(list.begin(), list.end(),
            [](const ItemData& a, const ItemData& b) { return a.PageNo < b.PageNo; });

    // The whole run is one transaction: a commit per item costs several flushes
    // each. An item whose files cannot move puts its own files back and ends the
    // run with the items before it kept; a run whose rows are lost (a folder's
    // rows cannot be written, the commit fails, or the engine ends the
    // transaction) puts every file back, so that rows and files always agree.
    std::optional<CBatchTransaction> batch(std::in_place, db);
    // The rows of the single items moved, one statement for every date folder.
    auto writePendingRows = [&db, &run] {
        QList<CdbDatabase::ItemMove> moves;
        for (auto target = run.targets.begin(); target != run.targets.end(); ++target) {
            moves += target->pending;
            target->pending.clear();
        }
        return db.MoveItemsToFolders(moves);
    };
    if (!batch->open())
        ok = false;
    int done = 0;
    QElapsedTimer shown; // the dialog is told a few times a second, not for every item
    shown.start();
    for (qsizetype i = 0; ok && i < tops.size(); ++i) {
        const ItemData& item = tops[i];
        const QList<ItemData> itemPages
            = item.ItemType == IT_STACK ? pages.value(item.ItemNo) : QList<ItemData>();
        if (!DistributeItem(run, item, itemPages)) {
            ok = false;
            break;
        }
        done += item.ItemType == IT_STACK ? int(itemPages.size()) : 1;
        if (shown.elapsed() >= 50 || i + 1 == tops.size()) {
            shown.restart();
            dlg.SetPos(done);
            if (dlg.CheckCancel())
                break;
        }
    }
    if (batch->open() && (!writePendingRows() || !batch->commit())) {
        batch.reset(); // the rows go back before the files do
        moveBack(run.folderPath, run.moved);
        ok = false;
    }
    batch.reset();
    if (run.madeFolder) {
        // The new date folders appear once, after the run, instead of the
        // parent being listed again for each of them.
        if (QTreeWidgetItem* node = ItemOf(run.commandNode)) {
            SetNodeChildren(node, true);
            ExpandNode(node);
        }
    }
    if (!ok) {
        ShowMessage(QStringLiteral("フォルダ振り分け")
            + QStringLiteral("中にエラーが発生しました。\n処理を中止します。"));
        dlg.SetPos(count);
    }
    dlg.DestroyWindow();
    if (IMainView* view = MainFrame().GetMainView())
        view->RedisplayItems(folder);
}

int CDesktopTreeCtrl::DistributeItem(DistributeRun& run, const ItemData& item, const QList<ItemData>& pages)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    const COleDateTime& date = item.ItemDateTime;
    if (date.GetStatus() != COleDateTime::valid)
        return 0;
    // The names are made once per date: thousands of items share a hundred.
    const int day = date.GetYear() * 10000 + date.GetMonth() * 100 + date.GetDay();
    auto named = run.dateNames.constFind(day);
    if (named == run.dateNames.cend())
        named = run.dateNames.insert(
            day, MakeDateFolderName(date.GetYear(), date.GetMonth(), date.GetDay(), run.dateFormat));
    const QString& name = named.value();

    auto found = run.targets.find(name);
    if (found == run.targets.end()) {
        // Its row is added by the lookup below; the tree shows it after the run.
        QString made = name;
        if (!MakeSubfolderOnDisk(run.folderPath, made, false))
            return 0;
        run.madeFolder = true;
        DistributeRun::Target target;
        target.dir = run.folderPath + name;
        target.row.Kind = SubfolderKind(run.folder.Kind);
        target.row.DesktopNo = run.folder.DesktopNo;
        target.row.MediaID = run.folder.MediaID;
        target.row.Path = run.folder.Path.isEmpty() ? name : run.folder.Path + QLatin1Char('/') + name;
        if (!run.rowsKnown) {
            if (g_DesktopManager.LookupFolder(&db, target.row, false)
                || !db.CountFolderItems(target.row.FolderNo, target.count))
                return 0;
        } else if (const auto known = run.folderRows.constFind(target.row.Path);
                   known != run.folderRows.cend()) {
            target.row.AssignRow(*known);
            if (!db.CountFolderItems(target.row.FolderNo, target.count))
                return 0;
        } else {
            // A row of its own; no item is filed under a folder number that is new.
            FolderData row;
            row.AssignRow(target.row);
            if (!db.AddFolder(row))
                return 0;
            target.row.AssignRow(row);
            run.folderRows.insert(row.Path, row);
        }
        found = run.targets.insert(name, target);
    }
    DistributeRun::Target& target = found.value();

    // A single item brings its own file, a stack the files of its pages.
    const bool stack = item.ItemType == IT_STACK;
    const qsizetype fileCount = stack ? pages.size() : 1;
    if (target.count + fileCount > run.limit) {
        Warn(QStringLiteral("データの登録は、各フォルダ %1 件までです").arg(run.limit));
        return 0;
    }

    const qsizetype movedBefore = run.moved.size();
    // The files moved for this item go back when a later one of them cannot move.
    auto undoItem = [&run, movedBefore] {
        moveBack(run.folderPath, run.moved.mid(movedBefore));
        run.moved.resize(movedBefore);
    };
    QStringList titles;
    for (qsizetype f = 0; f < fileCount; ++f) {
        const ItemData& file = stack ? pages[f] : item;
        const QString fileName = file.Title + QLatin1Char('.') + file.Ext;
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        QString suffix;
        QString targetName = fileName;
        // The name is tried at once; a move refused because the name is taken
        // tries the next counted name.
        for (int n = 1;; ++n) {
            const int result = run.mover->Move(fileName, target.dir, targetName);
            if (result == 0)
                break;
            if (result != EEXIST || dot < 0) {
                undoItem();
                return 0;
            }
            suffix = kCounter + QString::number(n);
            targetName = fileName.left(dot) + suffix + fileName.mid(dot);
        }
        run.moved.append({fileName, target.dir, targetName});
        if (stack || !suffix.isEmpty())
            titles.append(file.Title + suffix);
    }

    // A stack's rows follow its files at once, or the files go back where the
    // rows say they are; a single item's row is written with the others of its
    // folder once every file has moved.
    if (stack) {
        if (!db.MoveItemToFolder(item.ItemNo, target.row.FolderNo, item.Title, &titles)) {
            undoItem();
            return 0;
        }
    } else {
        target.pending.append(
            {item.ItemNo, titles.isEmpty() ? item.Title : titles.front(), target.row.FolderNo});
    }
    target.count += int(fileCount);
    return 1;
}
