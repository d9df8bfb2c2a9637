// Opening and closing an album database: the exclusive open, the damage
// handling, the user's connection row, and the file test and repair used by the
// backup renewal.
#include "platform/dao/daorecordset.h"
#include "platform/dao/daoworkspace.h"
#include "platform/ui/messagebox.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbviewrows.h"
#include "store/db/storedtext.h"
#include "store/files/filefunctions.h"
#include "store/records/records.h"
#include "store/services/repairprogress.h"
#include "store/system/userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

const QString kFileCaption = QStringLiteral("管理ファイル");
const QString kFileOperationFailed = QStringLiteral("管理ファイルファイルのコピーまたは削除に失敗しました。");
const QString kCannotOpenFile = QStringLiteral("管理ファイルをオープンできません。\n");
const QString kCannotRepair = QStringLiteral("管理ファイルを修復できませんでした。\n");
const QString& kDamagedText = kDbDamagedText;
const QString kLostItems
    = QStringLiteral("%1件の項目の情報を復旧できませんでした。\n"
                     "これらの項目のファイルは、フォルダを次に表示したときに登録し直されます。");

// The album's name taken from the file in use, by a move of a folder on its
// way or another file put under it.
const QString kNameReplacedText
    = QStringLiteral("管理ファイル（%1）が他のプログラムによって別のファイルに置き換えられました。\n"
                     "それまでに保存した内容は管理ファイルに書き戻しました。\n"
                     "置き換えられていたファイルは次の名前で残してあります。\n%2");
const QString kNameRemovedText
    = QStringLiteral("管理ファイル（%1）が他のプログラムによって移動または削除されました。\n"
                     "それまでに保存した内容は管理ファイルに書き戻しました。");
const QString kNameMovedText
    = QStringLiteral("管理ファイル（%1）のフォルダが他のプログラムによって移動されたため、"
                     "アルバムを閉じました。\nそれまでに保存した内容は移動先の次のファイルにあります。\n%2");
const QString kNameKeptText
    = QStringLiteral("管理ファイル（%1）が他のプログラムによって移動または置き換えられ、"
                     "それまでに保存した内容を元の場所に書き戻せませんでした。\n"
                     "内容は次のファイルに保存してあります。\n%2\n"
                     "ディスクの空きとフォルダへの書き込みの権限を確かめてください。");
const QString kNameUnsavedText
    = QStringLiteral("管理ファイル（%1）が他のプログラムによって移動または置き換えられましたが、"
                     "それまでに保存した内容を書き戻せませんでした。\n"
                     "ディスクの空きとフォルダへの書き込みの権限を確かめてください。");

const QString kRepairStopped
    = QStringLiteral("管理ファイルの修復を中止しました。\n"
                     "管理ファイルは壊れたまま残っています。次に開くときに修復します。");
// At most this many names are listed; the rest are counted.
constexpr int kNamesListed = 20;

QString connectString()
{
    return QStringLiteral(";pwd=") + CDaoDatabase::GetBuiltInPassword();
}

// The tables every album has. A file that lacks one, or holds a view or
// anything else under its name, cannot serve as an album.
const QString kAlbumTablesQuery = QStringLiteral(
    "SELECT count(*) AS No FROM sqlite_master WHERE type = 'table' AND name COLLATE NOCASE IN "
    "('SysEnv', 'Connection', 'ItemLock', 'FolderLock', 'FolderMST', 'ItemMST', 'ThumbMST', "
    "'ThumbPos', 'TextMST', 'AnnMST', 'SearchHit', 'SearchWork')");
constexpr int kAlbumTableCount = 12;

// The index that lets a list read the thumbnail rows' headers without their
// bytes (see the album's schema script); albums made before it lack it.
const QString kHeaderIndexPresent = QStringLiteral(
    "SELECT count(*) AS No FROM sqlite_master WHERE type = 'index' AND name = 'ThumbMST_Header'");
const QString kCreateHeaderIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS ThumbMST_Header ON ThumbMST (ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY)");

// Failures that come from what the file holds rather than from the system: a
// table or column that is not there, a view where a table should be, a
// trigger or a constraint that refuses the open's own rows. Such a file opens
// no better the next time, so it takes the damage path like a damaged one.
bool isContentError(long code)
{
    return code == DAOERR_SQL_SYNTAX || code == DAOERR_DUPLICATE_OR_CONSTRAINT
        || code == DAOERR_TYPE_MISMATCH;
}

void showFileBox(const QString& text)
{
    ShowMessage(text, kFileCaption, MB_OK);
}

// A read-only album database could not take the connection row; a file the
// user cannot change stays as it is, and the open then reports what it cannot do.
void clearReadOnly(const QString& path)
{
    const QFileDevice::Permissions p = QFile::permissions(path);
    if (!(p & QFileDevice::WriteOwner))
        QFile::setPermissions(path, p | QFileDevice::WriteOwner);
}

// What an album database file holds, as far as a repair compares: its item
// numbers and the item numbers the other tables' rows belong to.
struct AlbumRows {
    bool sound = false;
    QSet<qint64> items;
    QSet<qint64> referenced;
    QHash<qint64, QString> names; // the items' file names, in display form
    // Where each item's file lies below the album's root ("folder/name"),
    // as far as the file's folder rows say.
    QHash<qint64, QString> places;
};

const QString kReferencedItems = QStringLiteral(
    "SELECT ItemNo FROM ThumbMST UNION SELECT ItemNo FROM ThumbPos UNION SELECT ItemNo FROM TextMST "
    "UNION SELECT ItemNo FROM AnnMST UNION SELECT ItemNo FROM SearchHit UNION SELECT ItemNo FROM SearchWork");

QSet<qint64> numbersOf(CDaoDatabase& db, const QString& sql)
{
    QSet<qint64> numbers;
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, sql, dbReadOnly);
    for (; !rs.IsEOF(); rs.MoveNext())
        numbers.insert(rs.GetFieldValue(0).ToInt64());
    rs.Close();
    return numbers;
}

AlbumRows ReadAlbumRows(const QString& path)
{
    AlbumRows rows;
    try {
        CDaoDatabase db;
        db.Open(path, false, true, connectString());
        CDaoRecordset check(&db);
        check.Open(dbOpenSnapshot, QStringLiteral("PRAGMA quick_check"), dbReadOnly);
        const bool ok = !check.IsEOF() && check.GetFieldValue(0).ToString() == QLatin1String("ok");
        check.Close();
        if (!ok)
            return rows;
        CDaoRecordset items(&db);
        items.Open(dbOpenSnapshot,
            QStringLiteral("SELECT i.ItemNo, i.Title, i.Ext, f.Path, i.ItemType FROM ItemMST AS i "
                           "LEFT JOIN FolderMST AS f ON f.FolderNo = i.FolderNo"),
            dbReadOnly);
        for (; !items.IsEOF(); items.MoveNext()) {
            const qint64 no = items.GetFieldValue(0).ToInt64();
            rows.items.insert(no);
            const QString name = DecodeDbText(items.GetFieldValue(1).ToString()) + u'.'
                + DecodeDbText(items.GetFieldValue(2).ToString());
            rows.names.insert(no, name);
            // A stack has no file of its own.
            if (!items.GetFieldValue(3).IsNull() && items.GetFieldValue(4).ToInt64() != IT_STACK) {
                const QString folder = DecodeDbText(items.GetFieldValue(3).ToString());
                rows.places.insert(no, folder.isEmpty() ? name : folder + u'/' + name);
            }
        }
        items.Close();
        rows.referenced = numbersOf(db, kReferencedItems);
        rows.sound = true;
    } catch (const CDaoException&) {
        rows = AlbumRows();
    } catch (const CMemoryException&) {
        rows = AlbumRows();
    }
    return rows;
}

// Deletes the rows that belong to no item any more.
bool DropOrphanRows(const QString& path, QString* error)
{
    try {
        CDaoDatabase db;
        db.Open(path, true, false, connectString());
        db.m_pWorkspace->BeginTrans();
        for (const char* table : {"ThumbMST", "ThumbPos", "TextMST", "AnnMST", "SearchHit", "SearchWork"})
            db.Execute(QStringLiteral("DELETE FROM %1 WHERE ItemNo NOT IN (SELECT ItemNo FROM ItemMST)")
                           .arg(QLatin1String(table)),
                dbFailOnError);
        db.m_pWorkspace->CommitTrans();
        db.Close();
        return true;
    } catch (const CDaoException& e) {
        *error = e.m_strDescription;
    } catch (const CMemoryException&) {
        *error = kDbErrMemory;
    }
    return false;
}

// Where the rows a connection could still read when damage closed it wait for
// the repair.
QString RescuedRowsPath(const QString& path)
{
    return path + QStringLiteral(".rescue");
}

// The items of the backup that the salvage lost, sorted by where their files
// are now: still where the backup says, elsewhere in the album (moved since
// the backup was made), or nowhere (deleted with their items since).
struct BackupOnlyItems {
    QSet<qint64> inPlace;
    QSet<qint64> elsewhere;
};

BackupOnlyItems FindBackupOnlyItems(const AlbumRows& salvage, const AlbumRows& backup, const QString& root)
{
    BackupOnlyItems found;
    const QSet<qint64> lost = backup.items - salvage.items;
    if (lost.isEmpty())
        return found;
    QSet<QString> wanted; // the lost items' file names
    for (const qint64 no : lost)
        if (backup.places.contains(no))
            wanted.insert(backup.names.value(no));
    QSet<QString> paths, names;
    const QDir top(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!wanted.contains(it.fileName()))
            continue;
        names.insert(it.fileName());
        paths.insert(top.relativeFilePath(it.filePath()));
    }
    for (const qint64 no : lost) {
        const auto place = backup.places.constFind(no);
        if (place == backup.places.constEnd())
            continue;
        if (paths.contains(*place))
            found.inPlace.insert(no);
        else if (names.contains(backup.names.value(no)))
            found.elsewhere.insert(no);
    }
    return found;
}

// A salvage from a file overwritten in large parts keeps the rows its log and
// its sound pages hold, but may lack the rows that never change and so were in
// neither: the version row and folder rows. The backup has them; the salvage's
// own rows stay as they are.
// The version row of a backup of another form (made before the album was
// upgraded) would send an album through the wrong upgrade, or none; it comes
// from the template of the album's own form instead.
void CompleteFromBackup(const QString& salvage, const QString& backup, bool versionRow)
{
    if (!QFileInfo(backup).isFile())
        return;
    try {
        CDaoDatabase db;
        db.Open(salvage, true, false, connectString());
        db.Execute(QStringLiteral("ATTACH DATABASE ? AS backup"), {COleVariant(backup)});
        try {
            if (versionRow)
                db.Execute(QStringLiteral("INSERT INTO main.SysEnv SELECT * FROM backup.SysEnv "
                                          "WHERE NOT EXISTS (SELECT 1 FROM main.SysEnv)"));
            // Only the folders the salvaged items lie in, and the album's root:
            // a folder deleted since the backup stays deleted.
            db.Execute(QStringLiteral(
                "INSERT OR IGNORE INTO main.FolderMST SELECT * FROM backup.FolderMST AS b "
                "WHERE (b.FolderNo IN (SELECT FolderNo FROM main.ItemMST) "
                "OR (b.Desktop <> 0 AND NOT EXISTS (SELECT 1 FROM main.FolderMST WHERE Desktop <> 0))) "
                "AND b.FolderNo NOT IN (SELECT FolderNo FROM main.FolderMST)"));
        } catch (const CDaoException&) {
            // A backup of another form adds nothing; the salvage is judged as it is.
        }
        db.Execute(QStringLiteral("DETACH DATABASE backup"));
        db.Close();
    } catch (const CDaoException&) {
    } catch (const CMemoryException&) {
    }
}

QString quotedName(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Rows every album holds from its creation (the version row) that neither the
// salvage nor the backup gave back are taken from the album template, the
// form every album starts from: without them the album would never open
// again, although its items were kept. Only a table left empty is filled. The
// names of the tables so filled.
QStringList CompleteFromTemplate(const QString& salvage, const QString& model)
{
    QStringList rebuilt;
    if (!QFileInfo(model).isFile())
        return rebuilt;
    try {
        CDaoDatabase db;
        db.Open(salvage, true, false, connectString());
        db.Execute(QStringLiteral("ATTACH DATABASE ? AS model"), {COleVariant(model)});
        QStringList tables;
        {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenSnapshot,
                QStringLiteral("SELECT m.name FROM model.sqlite_master AS m JOIN main.sqlite_master AS t "
                               "ON t.name = m.name AND t.type = 'table' "
                               "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' ORDER BY m.rowid"),
                dbReadOnly);
            for (; !rs.IsEOF(); rs.MoveNext())
                tables << rs.GetFieldValue(0).ToString();
            rs.Close();
        }
        for (const QString& table : tables) {
            const QString t = quotedName(table);
            try {
                CDaoRecordset lacking(&db);
                lacking.Open(dbOpenSnapshot,
                    QStringLiteral(
                        "SELECT NOT EXISTS (SELECT 1 FROM main.%1) AND EXISTS (SELECT 1 FROM model.%1)")
                        .arg(t),
                    dbReadOnly);
                const bool fill = !lacking.IsEOF() && lacking.GetFieldValue(0).ToInt64() != 0;
                lacking.Close();
                if (!fill)
                    continue;
                db.Execute(QStringLiteral("INSERT INTO main.%1 SELECT * FROM model.%1").arg(t));
                rebuilt << table;
            } catch (const CDaoException&) {
                // A table of another form in the salvage is judged as it is.
            }
        }
        db.Execute(QStringLiteral("DETACH DATABASE model"));
        db.Close();
    } catch (const CDaoException&) {
    } catch (const CMemoryException&) {
    }
    return rebuilt;
}

// The first column of every row of a statement, as texts.
QStringList textsOf(CDaoDatabase& db, const QString& sql, const DaoParams& params = {})
{
    QStringList texts;
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, sql, params, dbReadOnly);
    for (; !rs.IsEOF(); rs.MoveNext())
        texts << rs.GetFieldValue(0).ToString();
    rs.Close();
    return texts;
}

bool holdsRows(CDaoDatabase& db, const QString& schema, const QString& table)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot,
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1.%2)").arg(schema, quotedName(table)), dbReadOnly);
    const bool any = !rs.IsEOF() && rs.GetFieldValue(0).ToInt64() != 0;
    rs.Close();
    return any;
}

const QString kTablesOf = QStringLiteral(
    "SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid");

// A salvage that holds items but that the open would still refuse (a table
// of the album missing from the damaged file's own schema, a column of
// another form, a trigger that refuses the open's rows): its rows go into a
// fresh copy of the album template, table by table, in the columns both
// have, and its counters with them. The template's own rows stay only in a
// table the salvage has no rows for; those tables are added to `rebuilt`.
// False, with the salvage as it was, when it holds no item or the copy
// cannot be made.
bool ReseatIntoTemplate(const QString& salvage, const QString& model, QStringList* rebuilt)
{
    const QString fresh = salvage + QStringLiteral(".fresh");
    (void)DeleteFileForce(fresh);
    if (!QFileInfo(model).isFile() || !QFile::copy(model, fresh))
        return false;
    QStringList filled;
    bool ok = false;
    try {
        CDaoDatabase db;
        db.Open(fresh, true, false, connectString());
        db.Execute(QStringLiteral("ATTACH DATABASE ? AS salvage"), {COleVariant(salvage)});
        db.m_pWorkspace->BeginTrans();
        const QStringList theirs = textsOf(db, kTablesOf.arg(QLatin1String("salvage")));
        for (const QString& table : textsOf(db, kTablesOf.arg(QLatin1String("main")))) {
            if (!theirs.contains(table) || !holdsRows(db, QStringLiteral("salvage"), table)) {
                if (holdsRows(db, QStringLiteral("main"), table))
                    filled << table;
                continue;
            }
            const QString columnsOf = QStringLiteral("SELECT name FROM pragma_table_info(?, ?)");
            const QStringList their
                = textsOf(db, columnsOf, {COleVariant(table), COleVariant(QStringLiteral("salvage"))});
            QStringList columns;
            for (const QString& c :
                textsOf(db, columnsOf, {COleVariant(table), COleVariant(QStringLiteral("main"))}))
                if (their.contains(c, Qt::CaseInsensitive))
                    columns << quotedName(c);
            db.Execute(QStringLiteral("DELETE FROM main.%1").arg(quotedName(table)));
            db.Execute(QStringLiteral("INSERT OR IGNORE INTO main.%1 (%2) SELECT %2 FROM salvage.%1")
                           .arg(quotedName(table), columns.join(u',')));
        }
        // Numbers once handed out are never handed out again.
        if (!textsOf(
                db, QStringLiteral("SELECT name FROM salvage.sqlite_master WHERE name = 'sqlite_sequence'"))
                 .isEmpty()) {
            db.Execute(QStringLiteral(
                "UPDATE main.sqlite_sequence SET seq = max(seq, coalesce((SELECT max(s.seq) FROM "
                "salvage.sqlite_sequence AS s WHERE s.name = main.sqlite_sequence.name), 0))"));
            db.Execute(QStringLiteral(
                "INSERT INTO main.sqlite_sequence (name, seq) SELECT s.name, max(s.seq) FROM "
                "salvage.sqlite_sequence AS s WHERE s.name NOT IN (SELECT name FROM main.sqlite_sequence) "
                "AND s.name IN (SELECT name FROM main.sqlite_master WHERE type = 'table') GROUP BY s.name"));
        }
        ok = holdsRows(db, QStringLiteral("main"), QStringLiteral("ItemMST"));
        if (ok)
            db.m_pWorkspace->CommitTrans();
        else
            db.m_pWorkspace->Rollback();
        db.Execute(QStringLiteral("DETACH DATABASE salvage"));
        db.Close();
    } catch (const CDaoException&) {
        ok = false;
    } catch (const CMemoryException&) {
        ok = false;
    }
    if (!ok
        || std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(salvage).constData()) != 0) {
        (void)DeleteFileForce(fresh);
        return false;
    }
    for (const QString& t : filled)
        if (!rebuilt->contains(t))
            *rebuilt << t;
    return true;
}

// The template of an album's own form. An album whose item table lacks the
// shake and defocus columns is of the earlier form: the version row of that
// form is what sends it through the upgrade that adds them, and today's row
// would stamp it upgraded without them, so that no later open could read its
// items.
QString TemplateOfForm(const QString& album)
{
    try {
        CDaoDatabase db;
        db.Open(album, false, true, connectString());
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot,
            QStringLiteral(
                "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'ItemMST'), "
                "(SELECT count(*) FROM pragma_table_info('ItemMST') WHERE name = 'TebureLen' "
                "COLLATE NOCASE)"),
            dbReadOnly);
        const bool earlier
            = !rs.IsEOF() && rs.GetFieldValue(0).ToInt64() > 0 && rs.GetFieldValue(1).ToInt64() == 0;
        rs.Close();
        db.Close();
        if (earlier && QFileInfo(EarlierAlbumTemplatePath()).isFile())
            return EarlierAlbumTemplatePath();
    } catch (const CDaoException&) {
    } catch (const CMemoryException&) {
    }
    return AlbumTemplatePath();
}

// Whether the file's version table is there without its row: what a version
// page emptied into a valid leaf leaves, a file the engine reads as sound.
bool versionRowLost(const QString& path)
{
    try {
        CDaoDatabase db;
        db.Open(path, false, true, connectString());
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM SysEnv) AND EXISTS (SELECT 1 FROM sqlite_master "
                           "WHERE type = 'table' AND name = 'SysEnv')"),
            dbReadOnly);
        const bool lost = !rs.IsEOF() && rs.GetFieldValue(0).ToInt64() != 0;
        rs.Close();
        db.Close();
        return lost;
    } catch (const CDaoException&) {
    } catch (const CMemoryException&) {
    }
    return false;
}

// Folder rows a repair gave back from the disk, and the items it could not
// keep for want of any.
struct FolderRebuild {
    QStringList folders; // the folders whose rows were made again, as disk paths
    QSet<qint64> dropped; // items no folder of the album holds a file of
    QHash<qint64, QString> names; // their file names
};

// Items whose folder row the damage took name a folder no row names: the
// album would show them nowhere, and the next look at their folder would
// register their files again as new items without their comments and dates.
// Each such folder number gets its row again, for the folder below the album
// root that holds the most of its items' files and that no other row names.
// Items no such folder holds a file of are taken out, to be named, when a row
// of their folder number was once made (the folder table's counter, or a row
// of a higher number, says so): their files, wherever they are, are
// registered again when their folder is looked at. Items of a number no row
// is known to have had stay as they were. Without an album root to look in
// (a removable medium not in its drive) nothing changes.
FolderRebuild RebuildLostFolders(const QString& album, const std::optional<QString>& root)
{
    FolderRebuild result;
    if (!root)
        return result;
    try {
        CDaoDatabase db;
        db.Open(album, true, false, connectString());
        QHash<qint64, QList<qint64>> itemsOf; // lost folder -> its items
        QHash<QString, QList<qint64>> wanted; // file name -> the lost folders whose items have it
        QHash<qint64, QString> names;
        {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenSnapshot,
                QStringLiteral("SELECT ItemNo, FolderNo, Title, Ext FROM ItemMST "
                               "WHERE FolderNo NOT IN (SELECT FolderNo FROM FolderMST) AND FolderNo > 0"),
                dbReadOnly);
            for (; !rs.IsEOF(); rs.MoveNext()) {
                const qint64 item = rs.GetFieldValue(0).ToInt64();
                const qint64 folder = rs.GetFieldValue(1).ToInt64();
                const QString name = DecodeDbText(rs.GetFieldValue(2).ToString()) + u'.'
                    + DecodeDbText(rs.GetFieldValue(3).ToString());
                itemsOf[folder] << item;
                names.insert(item, name);
                QList<qint64>& folders = wanted[name];
                if (!folders.contains(folder))
                    folders << folder;
            }
            rs.Close();
        }
        if (itemsOf.isEmpty())
            return result;
        QSet<QString> named; // folders that have their rows
        bool rootRow = false;
        qint64 media = 0;
        // The highest folder number ever handed out, as far as the file knows.
        qint64 handedOut = 0;
        {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenSnapshot,
                QStringLiteral("SELECT max(coalesce((SELECT max(seq) FROM sqlite_sequence WHERE name = "
                               "'FolderMST'), 0), coalesce((SELECT max(FolderNo) FROM FolderMST), 0))"),
                dbReadOnly);
            handedOut = rs.IsEOF() ? 0 : rs.GetFieldValue(0).ToInt64();
            rs.Close();
        }
        {
            CDaoRecordset rs(&db);
            rs.Open(
                dbOpenSnapshot, QStringLiteral("SELECT Path, Desktop, MediaID FROM FolderMST"), dbReadOnly);
            for (; !rs.IsEOF(); rs.MoveNext()) {
                named.insert(DecodeDbText(rs.GetFieldValue(0).ToString()));
                if (rs.GetFieldValue(1).ToInt64() != 0 && !rootRow) {
                    rootRow = true;
                    media = rs.GetFieldValue(2).ToInt64();
                }
            }
            rs.Close();
        }
        // How many of each lost folder's items' files each folder holds.
        QHash<qint64, QHash<QString, int>> counts;
        const QDir top(*root);
        QDirIterator it(*root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const auto w = wanted.constFind(it.fileName());
            if (w == wanted.constEnd())
                continue;
            QString folder = top.relativeFilePath(it.fileInfo().path());
            if (folder == QLatin1String("."))
                folder.clear();
            if (named.contains(folder))
                continue;
            for (const qint64 f : *w)
                ++counts[f][folder];
        }
        // The best matches first; a folder goes to one number only.
        struct Match {
            int count;
            qint64 folderNo;
            QString path;
        };
        std::vector<Match> matches;
        for (auto f = counts.constBegin(); f != counts.constEnd(); ++f)
            for (auto d = f->constBegin(); d != f->constEnd(); ++d)
                matches.push_back({d.value(), f.key(), d.key()});
        std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
            if (a.count != b.count)
                return a.count > b.count;
            if (a.path != b.path)
                return a.path < b.path;
            return a.folderNo < b.folderNo;
        });
        QHash<qint64, QString> chosen;
        QSet<QString> used;
        for (const Match& m : matches) {
            if (chosen.contains(m.folderNo) || used.contains(m.path))
                continue;
            chosen.insert(m.folderNo, m.path);
            used.insert(m.path);
        }
        QList<qint64> lost = itemsOf.keys();
        std::sort(lost.begin(), lost.end());
        db.m_pWorkspace->BeginTrans();
        for (const qint64 folderNo : lost) {
            const auto c = chosen.constFind(folderNo);
            if (c == chosen.constEnd() && folderNo > handedOut)
                continue; // no row of it was ever known to be made: left as it was
            if (c == chosen.constEnd()) {
                db.Execute(QStringLiteral("DELETE FROM ItemMST WHERE FolderNo = ?"), {COleVariant(folderNo)},
                    dbFailOnError);
                for (const qint64 item : itemsOf.value(folderNo)) {
                    result.dropped.insert(item);
                    result.names.insert(item, names.value(item));
                }
                continue;
            }
            const bool isRoot = c->isEmpty() && !rootRow;
            db.Execute(
                QStringLiteral("INSERT INTO FolderMST (FolderNo, MediaID, Path, Label, ReadOnly, Desktop, "
                               "ExtFlag) VALUES (?, ?, ?, '', 0, ?, 0)"),
                {COleVariant(folderNo), COleVariant(media), COleVariant(EncodeDbText(*c)),
                    COleVariant(int(isRoot))},
                dbFailOnError);
            result.folders << (c->isEmpty() ? *root : *root + u'/' + *c);
        }
        db.m_pWorkspace->CommitTrans();
        db.Close();
    } catch (const CDaoException&) {
        result = FolderRebuild();
    } catch (const CMemoryException&) {
        result = FolderRebuild();
    }
    return result;
}

// A backup put in the album's place lacks what was written since it was
// made, and the salvage holds what the damaged file still had of that. The
// salvage's rows go over the backup's: an item's row, and its rows of every
// other table, as the salvage has them, and the items and folders only the
// salvage has. What the salvage lost stays as the backup has it. False, with
// the file as it was, when they cannot be put together; `changed` says
// whether the salvage added anything.
bool OverlaySalvage(const QString& merged, const QString& salvage, bool* changed)
{
    *changed = false;
    try {
        CDaoDatabase db;
        db.Open(merged, true, false, connectString());
        db.Execute(QStringLiteral("ATTACH DATABASE ? AS salvage"), {COleVariant(salvage)});
        db.m_pWorkspace->BeginTrans();
        try {
            const QStringList theirs = textsOf(db, kTablesOf.arg(QLatin1String("salvage")));
            const QString columnsOf = QStringLiteral("SELECT name FROM pragma_table_info(?, ?)");
            for (const QString& table : textsOf(db, kTablesOf.arg(QLatin1String("main")))) {
                // The version row is the backup's, whose form the file has;
                // who is connected and what is locked is no content.
                if (!theirs.contains(table)
                    || QStringList({"SysEnv", "Connection", "ItemLock", "FolderLock"})
                           .contains(table, Qt::CaseInsensitive))
                    continue;
                const QStringList their
                    = textsOf(db, columnsOf, {COleVariant(table), COleVariant(QStringLiteral("salvage"))});
                QStringList columns;
                bool itemNo = false;
                for (const QString& c :
                    textsOf(db, columnsOf, {COleVariant(table), COleVariant(QStringLiteral("main"))}))
                    if (their.contains(c, Qt::CaseInsensitive)) {
                        columns << quotedName(c);
                        itemNo = itemNo || c.compare(QLatin1String("ItemNo"), Qt::CaseInsensitive) == 0;
                    }
                const bool keyed = !textsOf(db,
                    QStringLiteral("SELECT name FROM pragma_table_info(?, 'main') WHERE pk > 0"),
                    {COleVariant(table)})
                                        .isEmpty();
                const QString t = quotedName(table);
                const QString cols = columns.join(u',');
                // Only rows the backup does not hold as they are: a salvage
                // that adds nothing changes nothing.
                if (keyed) {
                    db.Execute(QStringLiteral("INSERT OR REPLACE INTO main.%1 (%2) SELECT %2 FROM salvage.%1 "
                                              "EXCEPT SELECT %2 FROM main.%1")
                                   .arg(t, cols),
                        dbFailOnError);
                } else if (itemNo) {
                    // The items whose salvaged rows the backup lacks: their rows
                    // go, then all of the salvage's rows of them come.
                    const QString differing = QStringLiteral(
                        "SELECT ItemNo FROM (SELECT %2 FROM salvage.%1 EXCEPT SELECT %2 FROM main.%1)")
                                                  .arg(t, cols);
                    db.Execute(QStringLiteral("DELETE FROM main.%1 WHERE ItemNo IN (%2)").arg(t, differing),
                        dbFailOnError);
                    db.Execute(QStringLiteral(
                                   "INSERT INTO main.%1 (%2) SELECT %2 FROM salvage.%1 WHERE ItemNo IN (%3)")
                                   .arg(t, cols, differing),
                        dbFailOnError);
                }
            }
            if (!textsOf(db,
                    QStringLiteral("SELECT name FROM salvage.sqlite_master WHERE name = 'sqlite_sequence'"))
                     .isEmpty())
                db.Execute(
                    QStringLiteral(
                        "UPDATE main.sqlite_sequence SET seq = (SELECT max(s.seq) FROM "
                        "salvage.sqlite_sequence "
                        "AS s WHERE s.name = main.sqlite_sequence.name) WHERE seq < (SELECT max(s.seq) FROM "
                        "salvage.sqlite_sequence AS s WHERE s.name = main.sqlite_sequence.name)"),
                    dbFailOnError);
            *changed = !textsOf(db, QStringLiteral("SELECT 1 WHERE total_changes() > 0")).isEmpty();
            db.m_pWorkspace->CommitTrans();
        } catch (...) {
            try {
                db.m_pWorkspace->Rollback();
            } catch (const CDaoException&) {
                // The engine has ended the transaction by itself already.
            }
            throw;
        }
        db.Execute(QStringLiteral("DETACH DATABASE salvage"));
        db.Close();
        return true;
    } catch (const CDaoException&) {
    } catch (const CMemoryException&) {
    }
    return false;
}

const char* const kLogSuffixes[] = {"-wal", "-shm", "-journal"};

// The logs beside a database file go with it: beside another file under its
// name the engine would replay them into that file.
void moveLogs(const QString& from, const QString& to)
{
    for (const char* suffix : kLogSuffixes) {
        const QString log = from + QLatin1String(suffix);
        if (!QFileInfo::exists(log))
            continue;
        (void)DeleteFileForce(to + QLatin1String(suffix));
        if (RenameNoReplace(log, to + QLatin1String(suffix)) != 0)
            (void)DeleteFileForce(log);
    }
}

bool clearAside(const QString& aside)
{
    for (const char* suffix : kLogSuffixes)
        (void)DeleteFileForce(aside + QLatin1String(suffix));
    return DeleteFileForce(aside) == 0;
}

// Sets the damaged file (and its logs) aside under the name for it, making room
// there first.
bool SetAside(const QString& path, const QString& aside)
{
    if (!clearAside(aside) || RenameNoReplace(path, aside) != 0)
        return false;
    moveLogs(path, aside);
    return true;
}

// Puts the sound file `from` under the album's name, the damaged file going
// aside. The damaged file gets its second name before it loses the first, so
// that at no moment is the album without a file under its name where the
// file system allows two names.
bool ReplaceSettingAside(const QString& from, const QString& path, const QString& aside)
{
    if (!clearAside(aside))
        return false;
    const QByteArray p = QFile::encodeName(path);
    const bool linked = ::link(p.constData(), QFile::encodeName(aside).constData()) == 0;
    if (!linked && RenameNoReplace(path, aside) != 0)
        return false;
    moveLogs(path, aside);
    if (std::rename(QFile::encodeName(from).constData(), p.constData()) == 0)
        return true;
    moveLogs(aside, path);
    if (linked)
        (void)::unlink(QFile::encodeName(aside).constData());
    else
        (void)RenameNoReplace(aside, path);
    return false;
}

} // namespace

CdbDatabase::CdbDatabase() = default;

CdbDatabase::~CdbDatabase()
{
    // A destructor has no one to tell; the failure's text dies with the object.
    if (IsOpen())
        (void)CloseDatabase();
    destroyCursors();
}

void CdbDatabase::noteFailure(const CDaoException& e)
{
    m_strError = e.m_strDescription;
    if (IsDamagedDatabaseError(e.m_lErrorCode) && IsOpen() && DamageSeen())
        closeDamaged();
}

void CdbDatabase::closeDamaged()
{
    // Nothing more is written into a damaged file; what the user does next fails
    // with a text until the album is opened again, which repairs it.
    destroyCursors();
    // Bytes written over the file's or its log's content take pages this
    // connection may still hold: the database as it reads it goes into the
    // file's place, the damaged file and its log aside, and the repair at the
    // next open finds every row the user saved.
    const QString target = EnginePath();
    QString rescue;
    if (!NameLost() && !target.isEmpty()) {
        rescue = RescuedRowsPath(target);
        (void)DeleteFileForce(rescue); // left by a rescue cut short
        if (!ContentDamageFound() || !RescueInto(rescue)) {
            QFile::remove(rescue);
            // Pages it does not hold are damaged too (garbage over the whole
            // file, its header with it): the rows it still reads, its latest
            // among them, wait beside the damaged file for the repair, which
            // puts them over whatever else it finds.
            (void)RescueRowsInto(rescue);
            rescue.clear();
        }
    }
    const QString name = GetName();
    Close();
    if (!rescue.isEmpty() && !ReplaceSettingAside(rescue, target, DamagedDBPath(target)))
        QFile::remove(rescue);
    // The album's name no longer named the file written: the layer saved
    // that file's content under the name where it could. The user is told
    // what went where; the album is opened again only from a saved file.
    QString nameText;
    bool reopen = true;
    if (NameLost()) {
        reopen = !RescuedInto().isEmpty();
        if (reopen && !OtherSetAside().isEmpty())
            nameText = kNameReplacedText.arg(name, OtherSetAside());
        else if (reopen)
            nameText = kNameRemovedText.arg(name);
        else if (!FileNowAt().isEmpty())
            nameText = kNameMovedText.arg(name, FileNowAt());
        else if (!KeptAt().isEmpty())
            nameText = kNameKeptText.arg(name, KeptAt());
        else
            nameText = kNameUnsavedText.arg(name);
    }
    // The user hears of it now rather than at that next open. The box waits for
    // the event loop: the failure may have come inside a paint or a long run.
    // Where the album's owner reopens it, that open shows the box and repairs.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [followUp = m_damageFollowUp, nameText, reopen] {
                if (!nameText.isEmpty())
                    showFileBox(nameText);
                if (followUp && reopen)
                    followUp();
                else if (nameText.isEmpty())
                    showFileBox(kDamagedText);
            },
            Qt::QueuedConnection);
}

bool CdbDatabase::LastErrorIsDiskFull() const
{
    return m_strError.startsWith(CDaoException(DAOERR_DISK_FULL, QString()).m_strDescription);
}

void CdbDatabase::rollbackQuietly()
{
    try {
        m_pWorkspace->Rollback();
    } catch (const CDaoException&) {
        // The engine has ended the transaction by itself already.
    } catch (const CMemoryException&) {
    }
}

std::optional<CdbDatabase::OpenFailure> CdbDatabase::openExclusive(const QString& path)
{
    try {
        Open(path, true, false, connectString());
        // The open reads only the file's header and schema; a damaged table shows
        // up when it is read. The version table is read first by every open, so a
        // damage there is the open's own.
        CdbNoRecordset tables(this);
        tables.Open(dbOpenSnapshot, kAlbumTablesQuery);
        const bool complete = !tables.IsEOF() && tables.m_No == kAlbumTableCount;
        tables.Close();
        if (!complete) {
            Close();
            return OpenFailure{DAOERR_DAMAGED, QStringLiteral("管理ファイルの構造が正しくありません。")};
        }
        CDaoRecordset probe(this);
        probe.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM SysEnv"));
        probe.Close();
        return std::nullopt;
    } catch (const CDaoException& e) {
        const bool damaged = IsDamagedDatabaseError(e.m_lErrorCode) || isContentError(e.m_lErrorCode);
        // Any other failure of the probe is met again where the version row is
        // read, and reported there.
        if (IsOpen() && !damaged)
            return std::nullopt;
        Close();
        return OpenFailure{e.m_lErrorCode, e.m_strDescription};
    } catch (const CMemoryException&) {
        Close();
        return OpenFailure{DAOERR_GENERIC, kDbErrMemory};
    }
}

bool CdbDatabase::OpenDatabase(
    const QString& userName, const QString& localPath, const QString& path, bool quiet)
{
    if (localPath.isEmpty() || path.isEmpty()) {
        m_strError = QStringLiteral("空文字列が指定されました");
        return false;
    }
    if (!QFileInfo(localPath).isFile() || !QFileInfo(path).isFile()) {
        if (!quiet)
            m_strError = QStringLiteral("管理ファイルが存在していません。");
        return false;
    }
    if (IsOpen()) {
        m_strError = QStringLiteral("データベースは既に開かれています。");
        return false;
    }
    clearReadOnly(path);

    m_strUserName = EncodeDbText(userName);
    m_strLocalPath = localPath;
    m_strPath = path;
    m_bQuiet = quiet;
    m_nUserID = 0;
    m_bOpenWritesPending = false;
    // Where the album's content goes when its name loses its file and the
    // content cannot go back under the name.
    SetKeepingFolder(g_UserDataDir);

    // Damage met while the album was in use was marked on the file; checking the
    // whole file at every open instead would make every open slow.
    if (CDaoDatabase::IsMarkedDamaged(path))
        return recoverDamagedFile(path);

    if (const std::optional<OpenFailure> failure = openExclusive(path)) {
        m_strError = failure->text;
        switch (failure->code) {
        case DAOERR_OPENED_EXCLUSIVELY:
            showFileBox(QStringLiteral(
                "管理ファイルをオープンできません。管理ファイルが他のアプリケーションで開かれています。"));
            return false;
        case DAOERR_FILE_IN_USE:
            showFileBox(QStringLiteral(
                "管理ファイルをオープンできません。管理ファイルが排他モードで開かれています。"));
            return false;
        default:
            break;
        }
        if (IsDamagedDatabaseError(failure->code) || isContentError(failure->code))
            return recoverDamagedFile(path);
        // No permission, an I/O error, a medium taken out: the file itself may
        // well be sound, and repairing it or putting a backup in its place would
        // lose the user's latest work. Say what happened and leave it.
        showFileBox(kCannotOpenFile + failure->text);
        return false;
    }

    switch (prepareOpened()) {
    case OpenCheck::Ok:
        createCursors();
        return true;
    case OpenCheck::NoVersionRow:
        // An album without its version row could never be opened: its content
        // is damaged, and the backup beside it may well be sound.
    case OpenCheck::Damaged:
        Close();
        return recoverDamagedFile(path);
    case OpenCheck::Failed:
        break;
    }
    // Whatever else failed (a full disk, a file the system lets us only read),
    // the album is not left open and locked behind the user's back.
    Close();
    showFileBox(kCannotOpenFile + m_strError);
    return false;
}

CdbDatabase::OpenCheck CdbDatabase::prepareOpened()
{
    // A file the system lets us only read opens read-only: no connection row
    // could be written, and no change of the user's would be kept.
    if (!CanUpdate()) {
        m_strError = CDaoException(DAOERR_READ_ONLY, QString()).m_strDescription + QStringLiteral(" (")
            + m_strPath + u')';
        return OpenCheck::Failed;
    }
    try {
        CdbSysEnv env(this);
        env.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM SysEnv"));
        if (env.IsEOF()) {
            env.Close();
            return OpenCheck::NoVersionRow;
        }
        if (env.m_DatabaseVersion != 3) {
            // A failed upgrade has rolled back all of its changes: the album
            // stays at its old version and is not stamped as if it were upgraded.
            if (env.m_DatabaseVersion == 2 && !UpgradeDatabase())
                return DamageSeen() ? OpenCheck::Damaged : OpenCheck::Failed;
            env.Edit();
            env.m_DatabaseVersion = 3;
            env.Update();
        }
        env.Close();
        addHeaderIndex();
        if (m_bDeferOpenWrites)
            m_bOpenWritesPending = true;
        else
            registerConnection();
        return OpenCheck::Ok;
    } catch (const CDaoException& e) {
        m_strError = e.m_strDescription;
        return IsDamagedDatabaseError(e.m_lErrorCode) || isContentError(e.m_lErrorCode) || DamageSeen()
            ? OpenCheck::Damaged
            : OpenCheck::Failed;
    } catch (const CMemoryException&) {
        m_strError = kDbErrMemory;
        return OpenCheck::Failed;
    }
}

bool CdbDatabase::checkRepaired(const QString& path)
{
    if (openExclusive(path))
        return false;
    // The open's own reads, without its writes: the version row and the tables
    // of the connection rows. A repair that dropped the version row leaves an
    // album that would never open.
    bool ok = false;
    try {
        CdbSysEnv env(this);
        env.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM SysEnv"), dbReadOnly);
        ok = !env.IsEOF();
        env.Close();
        for (const char* table : {"Connection", "ItemLock", "FolderLock"}) {
            CDaoRecordset rs(this);
            rs.Open(
                dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table), dbReadOnly);
            rs.Close();
        }
        // The open's writes, taken back at once: a trigger or a constraint
        // that refuses them would refuse every open after the repair too.
        if (ok) {
            Execute(QStringLiteral("SAVEPOINT openCheck"));
            try {
                Execute(QStringLiteral("UPDATE SysEnv SET DatabaseVersion = DatabaseVersion"));
                Execute(QStringLiteral("INSERT INTO Connection (UserName, ConnectedDate) VALUES (?, ?)"),
                    {COleVariant(m_strUserName), COleVariant(COleDateTime::GetCurrentTime())});
                Execute(QStringLiteral("DELETE FROM ItemLock WHERE UserID = 0"));
                Execute(QStringLiteral("DELETE FROM FolderLock WHERE UserID = 0"));
            } catch (...) {
                Execute(QStringLiteral("ROLLBACK TO openCheck"));
                Execute(QStringLiteral("RELEASE openCheck"));
                throw;
            }
            Execute(QStringLiteral("ROLLBACK TO openCheck"));
            Execute(QStringLiteral("RELEASE openCheck"));
        }
    } catch (const CDaoException&) {
        ok = false;
    } catch (const CMemoryException&) {
        ok = false;
    }
    Close();
    return ok;
}

QString CdbDatabase::RebuiltText(const RepairReport& report)
{
    QString text;
    if (!report.rebuilt.isEmpty()) {
        text = QStringLiteral(
            "次の情報は読み取れなかったため、新しい管理ファイルの初期値で作り直しました。\n");
        for (const QString& table : report.rebuilt) {
            text += u'\n';
            if (table.compare(QLatin1String("SysEnv"), Qt::CaseInsensitive) == 0)
                text += QStringLiteral("バージョン情報 (%1)").arg(table);
            else
                text += table;
        }
    }
    if (!report.rebuiltFolders.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral(
            "次のフォルダ情報 (FolderMST) は読み取れなかったため、項目のファイルがあるフォルダから"
            "作り直しました。フォルダのラベルは空になっています。\n");
        for (qsizetype i = 0; i < report.rebuiltFolders.size() && i < kNamesListed; ++i)
            text += u'\n' + report.rebuiltFolders.at(i);
        if (report.rebuiltFolders.size() > kNamesListed)
            text += QStringLiteral("\nほか%1件").arg(report.rebuiltFolders.size() - kNamesListed);
    }
    return text;
}

QString CdbDatabase::LostItemsText(const RepairReport& report)
{
    QString text = kLostItems.arg(report.lostCount);
    if (report.lostNames.isEmpty())
        return text;
    text += u'\n';
    for (qsizetype i = 0; i < report.lostNames.size() && i < kNamesListed; ++i)
        text += u'\n' + report.lostNames.at(i);
    if (report.lostNames.size() > kNamesListed)
        text += QStringLiteral("\nほか%1件").arg(report.lostNames.size() - kNamesListed);
    return text;
}

namespace {

// The salvage, on the repair's worker: how far it is and the user's stop go
// through `control`, which the window's thread reads and sets.
bool salvageAside(const QString& path, const QString& salvage, const QStringList& models, bool evenWhenSound,
    DaoSalvageControl* control)
{
    if (control->stop.load())
        throw CDaoException(DAOERR_CANCELLED, QString());
    control->evenWhenSound = evenWhenSound;
    return CDaoWorkspace::SalvageDatabase(path, salvage, models, control);
}

} // namespace

CdbDatabase::RepairReport CdbDatabase::runRepair(const QString& path, bool opening)
{
    // The repair reads and writes the whole album, several times for a big
    // one: it runs on a worker with a connection of its own (nothing of this
    // object is touched meanwhile), and the window's thread keeps its events
    // turning behind the repair's progress window, which may stop it. Off the
    // window's thread (a backup renewal's worker) it runs there, unseen.
    DaoSalvageControl control;
    CdbDatabase worker;
    worker.m_strUserName = m_strUserName;
    // What the repair met, where it met anything; else the open's own text stays.
    auto takeErrorOf = [this](const CdbDatabase& w) {
        if (!w.m_strError.isEmpty())
            m_strError = w.m_strError;
    };
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        const RepairReport report = worker.repairAlbumFile(path, opening, &control);
        takeErrorOf(worker);
        return report;
    }
    std::unique_ptr<IProgress> progress = RepairProgress().Open(kFileCaption);
    if (progress) {
        progress->SetRange(0, 1000);
        if (progress->CheckCancel())
            control.stop.store(true);
    }
    RepairReport report;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!progress)
            return;
        progress->SetPos(control.permille.load());
        if (progress->CheckCancel())
            control.stop.store(true);
    });
    tick.start(50);
    // The report and the error are read only once the worker is joined; the
    // queued quit only wakes the loop.
    std::thread thread([&] {
        report = worker.repairAlbumFile(path, opening, &control);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread.join();
    tick.stop();
    progress.reset(); // the window closes before the closing boxes
    takeErrorOf(worker);
    return report;
}

CdbDatabase::RepairReport CdbDatabase::repairAlbumFile(
    const QString& path, bool opening, DaoSalvageControl* control)
{
    RepairReport report;
    const QString backup = BackupDBPath(path);
    const QString aside = DamagedDBPath(path);
    // The salvage goes to a file of its own: the damaged file and its log stay
    // as they are, read and never written, until a sound file takes their
    // place; they are then set aside, never deleted.
    const QString salvage = path + QStringLiteral(".repair");
    // Left by a repair cut short; a check of the salvage may have marked it too.
    (void)DeleteFileForce(salvage);
    CDaoDatabase::ClearDamageMark(salvage);
    struct RemoveSalvage {
        QString path;
        ~RemoveSalvage()
        {
            QFile::remove(path);
            CDaoDatabase::ClearDamageMark(path);
        }
    } removeSalvage{salvage};
    // A file whose own schema is lost takes that of the backup or of the
    // template of either form, whichever the rows of its pages fit.
    QStringList models;
    if (QFileInfo(backup).isFile())
        models << backup;
    models << AlbumTemplatePath();
    if (QFileInfo(EarlierAlbumTemplatePath()).isFile())
        models << EarlierAlbumTemplatePath();

    auto failed = [&](RepairEnd end, const QString& text) {
        m_strError = text;
        if (QFileInfo::exists(path))
            CDaoDatabase::MarkDamaged(path);
        report.end = end;
        return report;
    };
    bool salvaged = false;
    bool sound = false;
    bool refused = false; // sound, and still refused by the open
    try {
        salvaged = salvageAside(path, salvage, models, false, control);
        sound = !salvaged;
        // A file the engine finds sound that the open still refuses has lost
        // rows it cannot do without (a table page emptied into a valid leaf:
        // the version row gone): it is damaged all the same, and its salvage
        // gets those rows back from what is known.
        refused = sound && opening && !checkRepaired(path);
        if (refused && versionRowLost(path)) {
            (void)DeleteFileForce(salvage);
            salvaged = salvageAside(path, salvage, models, true, control);
            sound = false;
        }
    } catch (const CDaoException& e) {
        if (e.m_lErrorCode == DAOERR_CANCELLED)
            return failed(RepairEnd::Stopped, e.m_strDescription);
        m_strError = e.m_strDescription;
        // A file that could not be read at all goes on to the backup below; any
        // other failure (the file in use, no room for the new file) ends here
        // with its text, and the file stays marked for the next open.
        if (!IsDamagedDatabaseError(e.m_lErrorCode))
            return failed(RepairEnd::Failed, m_strError);
        // Outside an open, a file nothing can be read of stays as it is when
        // no backup can take its place: its album says so when it is opened.
        if (!opening && !QFileInfo(backup).isFile())
            return report;
    } catch (const CFileException&) {
        return failed(RepairEnd::Failed, QStringLiteral("管理ファイルファイルのリペアに失敗しました。"));
    } catch (const CMemoryException&) {
        return failed(
            RepairEnd::Failed, QStringLiteral("MemoryException CDaoError RepairDatabaseに失敗しました。"));
    }

    // The rows the connection that met the damage could still read go over
    // what the salvage found: they are the latest the user saved. Without a
    // salvage they are all there is of the file.
    const QString rescued = RescuedRowsPath(path);
    if (!(sound && !refused) && QFileInfo(rescued).isFile()) {
        bool changed = false;
        if (salvaged) {
            (void)OverlaySalvage(salvage, rescued, &changed);
        } else if (QFile::copy(rescued, salvage)) {
            QFile::setPermissions(salvage, QFile::permissions(salvage) | QFileDevice::WriteOwner);
            salvaged = true;
        }
    }
    // Used up once a file is in the album's place; kept for the next try
    // when the repair fails or is stopped.
    struct RemoveRescued {
        const QString& path;
        const RepairReport& report;
        ~RemoveRescued()
        {
            if (report.end != RepairEnd::Failed && report.end != RepairEnd::Stopped)
                QFile::remove(path);
        }
    } removeRescued{rescued, report};

    // A sound file stays as it is; the open tries it once more as it would
    // open it.
    if (sound && !refused) {
        CDaoDatabase::ClearDamageMark(path);
        report.end = RepairEnd::Sound;
        return report;
    }

    // The salvage and the backup are compared by what they hold (the salvage
    // holds every row the engine could still read of the original): the one
    // with more items takes the album's place. A repair that lost rows the
    // backup still has is no repair.
    // What every album has comes from the album's own form: an album of the
    // earlier form keeps it, and its upgrade runs at the next open.
    const QString form = salvaged ? TemplateOfForm(salvage) : AlbumTemplatePath();
    if (salvaged) {
        CompleteFromBackup(salvage, backup, TemplateOfForm(backup) == form);
        report.rebuilt = CompleteFromTemplate(salvage, form);
    }
    bool opens = salvaged && checkRepaired(salvage);
    // Items salvaged are never set aside with nothing in their place for
    // want of what every album has from its template.
    if (salvaged && !opens && ReseatIntoTemplate(salvage, form, &report.rebuilt))
        opens = checkRepaired(salvage);
    // Where the album's files lie: beside its database, or on the medium
    // its root row names.
    auto albumRootOf = [](const QString& file) -> std::optional<QString> {
        CdbDatabase db;
        std::optional<QString> found;
        try {
            db.Open(file, false, true, connectString());
            found = db.redatingRoot();
        } catch (const CDaoException&) {
        } catch (const CMemoryException&) {
        }
        db.Close();
        return found;
    };
    const std::optional<QString> root = opens ? albumRootOf(salvage) : std::nullopt;
    const FolderRebuild folders = opens ? RebuildLostFolders(salvage, root) : FolderRebuild();
    const AlbumRows repaired = opens ? ReadAlbumRows(salvage) : AlbumRows();
    const AlbumRows backed = QFileInfo(backup).isFile() ? ReadAlbumRows(backup) : AlbumRows();
    // Items a repair could not keep, by their names as far as either file
    // knows them.
    auto nameLost = [&](const QSet<qint64>& lost, const FolderRebuild& rebuild, const AlbumRows& other) {
        report.lostCount = lost.size();
        QList<qint64> numbers(lost.begin(), lost.end());
        std::sort(numbers.begin(), numbers.end());
        report.lostNames.clear();
        for (const qint64 no : numbers) {
            if (const auto it = rebuild.names.constFind(no); it != rebuild.names.constEnd())
                report.lostNames << *it;
            else if (const auto at = other.names.constFind(no); at != other.names.constEnd())
                report.lostNames << *at;
        }
    };
    // Items the salvage lost whose files the user still has are kept from
    // the backup, as far as it has them: the backup is merged below even when
    // the salvage holds more items than it. Items deleted since the backup
    // (their files gone with them) stay deleted.
    const BackupOnlyItems backupOnly = repaired.sound && backed.sound && root
        ? FindBackupOnlyItems(repaired, backed, *root)
        : BackupOnlyItems();
    if (repaired.sound && (!backed.sound || repaired.items.size() >= backed.items.size())
        && backupOnly.inPlace.isEmpty() && backupOnly.elsewhere.isEmpty()) {
        // Rows of other tables whose item row was lost would hang on forever.
        const QSet<qint64> orphans = repaired.referenced - repaired.items;
        if (!orphans.isEmpty() && !DropOrphanRows(salvage, &m_strError))
            return failed(RepairEnd::Failed, m_strError);
        if (!ReplaceSettingAside(salvage, path, aside))
            return failed(RepairEnd::Failed, kFileOperationFailed);
        CDaoDatabase::ClearDamageMark(path);
        const QSet<qint64> lost = orphans | folders.dropped;
        if (!lost.isEmpty())
            MarkForFolderCheck(path);
        report.end = RepairEnd::Repaired;
        report.rebuiltFolders = folders.folders;
        nameLost(lost, folders, backed);
        return report;
    }

    // The salvage is not used: nothing of it was rebuilt.
    report.rebuilt.clear();
    if (!QFileInfo(backup).isFile()) {
        // The damaged file is set aside, never deleted; an older one set aside
        // before makes room for it.
        if (!SetAside(path, aside)) {
            m_strError = kFileOperationFailed;
            report.end = RepairEnd::Failed;
            return report;
        }
        CDaoDatabase::ClearDamageMark(path);
        report.end = RepairEnd::SetAside;
        return report;
    }
    // The backup holds more items than the salvage; what the salvage holds
    // was written later, and goes over it (comments, dates, items and folders
    // added since the backup was made), on a copy, so that the backup stays
    // as it is until that copy takes the album's place.
    QString from = backup;
    AlbumRows merged = backed;
    FolderRebuild mergedFolders;
    if (repaired.sound) {
        const QString copy = CopyToTempBeside(backup, path);
        bool changed = false;
        if (!copy.isEmpty() && OverlaySalvage(copy, salvage, &changed) && changed) {
            mergedFolders = RebuildLostFolders(copy, root ? root : albumRootOf(copy));
            AlbumRows rows = checkRepaired(copy) ? ReadAlbumRows(copy) : AlbumRows();
            if (rows.sound) {
                const QSet<qint64> orphans = rows.referenced - rows.items;
                if (orphans.isEmpty() || DropOrphanRows(copy, &m_strError)) {
                    from = copy;
                    merged = rows;
                }
            }
        }
        if (from != copy && !copy.isEmpty()) {
            QFile::remove(copy);
            mergedFolders = FolderRebuild();
        }
    }
    // The damaged file stays under its name with the backup still beside it,
    // and keeps its mark.
    if (!ReplaceSettingAside(from, path, aside)) {
        if (from != backup)
            QFile::remove(from);
        return failed(RepairEnd::Failed, kFileOperationFailed);
    }
    // The backup is used up as when it is put in place itself.
    if (from != backup)
        QFile::remove(backup);
    CDaoDatabase::ClearDamageMark(path);
    // The album's files added after the backup was made have no rows in it:
    // the next look at the album takes them back in.
    MarkForFolderCheck(path);
    report.end = RepairEnd::BackupUsed;
    report.rebuiltFolders = mergedFolders.folders;
    if (repaired.sound)
        nameLost(((repaired.items | repaired.referenced) - merged.items) | mergedFolders.dropped,
            mergedFolders, repaired);
    return report;
}

bool CdbDatabase::recoverDamagedFile(const QString& path)
{
    Close();
    destroyCursors();
    showFileBox(kDamagedText);
    m_lastRepair = runRepair(path, true);
    switch (m_lastRepair.end) {
    case RepairEnd::Sound:
    case RepairEnd::Repaired:
        // A caller that opens the album again needs no restart of the user.
        showFileBox(m_bReopenAfterRepair
                ? QStringLiteral("管理ファイルを修復しました。")
                : QStringLiteral("管理ファイルを修復しました。\nアプリケーションを再起動してください。"));
        if (m_lastRepair.lostCount > 0)
            showFileBox(LostItemsText(m_lastRepair));
        if (!RebuiltText(m_lastRepair).isEmpty())
            showFileBox(RebuiltText(m_lastRepair));
        break;
    case RepairEnd::BackupUsed:
        // Said only now that the backup really is in place.
        showFileBox(
            QStringLiteral("管理ファイルを修復できませんでした。\nバックアップの管理ファイルを使用します。"));
        if (m_lastRepair.lostCount > 0)
            showFileBox(LostItemsText(m_lastRepair));
        if (!RebuiltText(m_lastRepair).isEmpty())
            showFileBox(RebuiltText(m_lastRepair));
        if (!m_bReopenAfterRepair)
            showFileBox(QStringLiteral("アプリケーションを再起動してください。"));
        break;
    case RepairEnd::SetAside:
        showFileBox(
            QStringLiteral("管理ファイルを修復できませんでした。\nデスクトップを作り直してください。"));
        break;
    case RepairEnd::Stopped:
        showFileBox(kRepairStopped);
        break;
    case RepairEnd::Failed:
        showFileBox(kCannotRepair + m_strError);
        break;
    }
    return false;
}

void CdbDatabase::addHeaderIndex()
{
    CdbNoRecordset present(this);
    present.Open(dbOpenSnapshot, kHeaderIndexPresent, dbReadOnly);
    const bool there = !present.IsEOF() && present.m_No > 0;
    present.Close();
    if (there)
        return;
    try {
        Execute(kCreateHeaderIndex, dbFailOnError);
    } catch (const CDaoException& e) {
        // The lists read the same rows without it, only slower; a full disk or
        // a name taken by something else leaves the album usable, and the next
        // open tries again. Damage takes the open's own path.
        if (IsDamagedDatabaseError(e.m_lErrorCode))
            throw;
    }
}

void CdbDatabase::registerConnection()
{
    CdbConnectionRecordset rs(this);
    rs.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM Connection WHERE UserName = ?"),
        {COleVariant(m_strUserName)});
    const COleDateTime now = COleDateTime::GetCurrentTime();
    if (!rs.IsEOF()) {
        m_nUserID = rs.m_ID;
        rs.Edit();
        rs.m_ConnectedDate = now;
        rs.Update();
    } else {
        rs.AddNew();
        rs.m_UserName = m_strUserName;
        rs.m_ConnectedDate = now;
        rs.Update();
        rs.SetBookmark(rs.GetLastModifiedBookmark());
        m_nUserID = rs.m_ID;
    }
    // Locks an earlier session of this user left behind; when they stay, the
    // next open clears them again.
    (void)ReleaseAllLocks();
    rs.Close();
}

bool CdbDatabase::CompleteOpenWrites()
{
    if (!m_bOpenWritesPending)
        return true;
    m_bOpenWritesPending = false;
    if (!IsOpen() || !CanUpdate())
        return true;
    try {
        registerConnection();
        return true;
    } catch (const CDaoException& e) {
        noteFailure(e);
    } catch (const CMemoryException&) {
        m_strError = kDbErrMemory;
    }
    return false;
}

void CdbDatabase::createCursors()
{
    m_pFolderRS = std::make_unique<CdbFolderRecordset>(this);
    m_pItemRS = std::make_unique<CdbItemRecordset>(this);
    m_pView = std::make_unique<CdbViewRows>();
    m_pItemTextRS = std::make_unique<CdbItemTextRecordset>(this);
    m_pNoRS = std::make_unique<CdbNoRecordset>(this);
}

void CdbDatabase::destroyCursors()
{
    auto drop = [](auto& rs) {
        if (rs && rs->IsOpen())
            rs->Close();
        rs.reset();
    };
    drop(m_pFolderRS);
    drop(m_pItemRS);
    m_pView.reset();
    drop(m_pItemTextRS);
    drop(m_pNoRS);
}

bool CdbDatabase::ReleaseAllLocks()
{
    return Guarded([&] {
        Execute(QStringLiteral("DELETE FROM ItemLock WHERE UserID = ?"), {m_nUserID}, dbFailOnError);
        Execute(QStringLiteral("DELETE FROM FolderLock WHERE UserID = ?"), {m_nUserID}, dbFailOnError);
        return true;
    });
}

bool CdbDatabase::ReleaseItemLocks()
{
    return Guarded([&] {
        Execute(QStringLiteral("DELETE FROM ItemLock WHERE UserID = ?"), {m_nUserID}, dbFailOnError);
        return true;
    });
}

bool CdbDatabase::OpenForReading(const QString& path)
{
    if (IsOpen() || path.isEmpty() || !QFileInfo(path).isFile() || CDaoDatabase::IsMarkedDamaged(path))
        return false;
    // A rollback journal beside the file is a change cut short that only a
    // writing open may undo. A log left by a program that did not close the
    // album is read as it is: the engine reads the file and its log together
    // without writing either, and the next writing open folds the log in.
    if (QFileInfo::exists(path + QStringLiteral("-journal")))
        return false;
    bool ok = false;
    try {
        Open(path, false, true, connectString());
        CdbSysEnv env(this);
        env.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM SysEnv"), dbReadOnly);
        ok = !env.IsEOF() && env.m_DatabaseVersion == 3;
        env.Close();
    } catch (const CDaoException& e) {
        m_strError = e.m_strDescription;
    } catch (const CMemoryException&) {
        m_strError = kDbErrMemory;
    }
    if (!ok) {
        Close();
        return false;
    }
    m_strPath = path;
    m_strLocalPath.clear();
    m_nUserID = 0;
    createCursors();
    return true;
}

bool CdbDatabase::CloseDatabase()
{
    // Nothing to remove from a database that is not open (an open that failed
    // before it got that far), nor from one opened only to read.
    bool removed = true;
    if (IsOpen() && CanUpdate()) {
        removed = ReleaseAllLocks();
        removed = Guarded([&] {
            Execute(QStringLiteral("DELETE FROM Connection WHERE UserName = ?"), {COleVariant(m_strUserName)},
                dbFailOnError);
            return true;
        }) && removed;
    }
    const bool closed = Guarded([&] {
        destroyCursors();
        Close();
        return true;
    });
    if (closed) {
        m_strPath.clear();
        m_strLocalPath.clear();
    }
    m_bOpenWritesPending = false;
    // Closed all the same; but a row that stayed behind (a full disk, for
    // instance) is not reported as success, and its text stays the last error.
    return closed && removed;
}

bool CdbDatabase::TestDatabase(const QString& path)
{
    return Guarded([&] {
        CDaoDatabase db;
        db.Open(path, false, false, connectString());
        CdbNoRecordset locks(&db);
        locks.Open(dbOpenSnapshot, QStringLiteral("SELECT UserID AS No FROM ItemLock"));
        locks.Close();
        CdbSysEnv env(&db);
        env.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM SysEnv"));
        env.Close();
        db.Close();
        return true;
    });
}

bool CdbDatabase::RepairDatabaseFile(const QString& path)
{
    // The same way as the open's: the file and its log are only read, the
    // salvage is written apart and takes the file's place only when it holds
    // more than the backup, and the damaged file is kept aside.
    m_lastRepair = runRepair(path, false);
    switch (m_lastRepair.end) {
    case RepairEnd::Sound:
    case RepairEnd::Repaired:
    case RepairEnd::BackupUsed:
        return true;
    case RepairEnd::SetAside:
        m_strError = QStringLiteral("管理ファイルを修復できませんでした。");
        return false;
    case RepairEnd::Stopped:
    case RepairEnd::Failed:
        break;
    }
    return false;
}
