// Upkeep of album database files: compaction with the backup copy, repair of a
// file another program left behind, and the upgrade of the older schema with the
// re-dating of the items from their files.
#include "platform/dao/daorecordset.h"
#include "platform/dao/daoworkspace.h"
#include "platform/fs/volumes.h"
#include "platform/imaging/exifthumb.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/storedtext.h"
#include "store/system/userfolders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <cstdio>

namespace {

QString connectString()
{
    return QStringLiteral(";pwd=") + CDaoDatabase::GetBuiltInPassword();
}

const QString kCopyOrDeleteFailed = QStringLiteral("管理ファイルファイルのコピーまたは削除に失敗しました。");

// The statements that give an album of application version "1.0" the shake and
// defocus values, all -1 ("not analysed"). The columns get -1 as their default
// too, as in a new album, so rows added later without them read as not analysed.
const char* const kBlurUpgrade[] = {
    "ALTER TABLE ItemMST ADD COLUMN TebureLen SINGLE DEFAULT -1",
    "UPDATE ItemMST SET TebureLen = -1",
    "ALTER TABLE ItemMST ADD COLUMN TebureAngle SINGLE DEFAULT -1",
    "UPDATE ItemMST SET TebureAngle = -1",
    "ALTER TABLE ItemMST ADD COLUMN PinbokeRadius SINGLE DEFAULT -1",
    "UPDATE ItemMST SET PinbokeRadius = -1",
    "ALTER TABLE SearchHit ADD COLUMN NormalTebureVal DOUBLE DEFAULT -1",
    "UPDATE SearchHit SET NormalTebureVal = -1",
    "ALTER TABLE SearchHit ADD COLUMN NormalPinbokeVal DOUBLE DEFAULT -1",
    "UPDATE SearchHit SET NormalPinbokeVal = -1",
    "UPDATE SysEnv SET ApplicationVersion = '2.0'",
};

COleDateTime toSeconds(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    return COleDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second());
}

// The item's file below the album root, or "" when the row's names would lead
// out of the album (an absolute folder path, a ".." step, a separator in the file
// name): such a row keeps its date.
QString itemFilePath(const QString& root, const QString& folderPath, const QString& title, const QString& ext)
{
    const QString name = title + QLatin1Char('.') + ext;
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return QString();
    if (folderPath.isEmpty())
        return root + QLatin1Char('/') + name;
    if (folderPath.startsWith(QLatin1Char('/')) || folderPath.contains(QChar(0)))
        return QString();
    for (const QString& part : folderPath.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return QString();
    return root + QLatin1Char('/') + folderPath + QLatin1Char('/') + name;
}

bool hasExifBlock(const QString& file)
{
    QByteArray block;
    qsizetype size = 0;
    QString date;
    return ExtractExifThumbToDib(file, block, size, date, EXIF_MODE_TEST) == EXIF_OK;
}

// The date a file without an EXIF block gets: its last-write time when it can be
// read, else the present time (a file deleted from the disk, for instance).
COleDateTime fileDate(const QString& file)
{
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
        const QDateTime modified = QFileInfo(file).lastModified();
        if (modified.isValid())
            return toSeconds(modified);
    }
    return toSeconds(QDateTime::currentDateTime());
}

const QString kBackupKept = QStringLiteral("管理ファイルが修復された後、バックアップの方が多くの項目を保持し"
                                           "ているため、バックアップを更新しませんでした。");

qint64 itemCount(CDaoDatabase& db)
{
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM ItemMST"), dbReadOnly);
    return rs.IsEOF() ? 0 : rs.GetFieldValue(0).ToInt64();
}

// Whether the album was damaged after its backup was made (the damaged file set
// aside is newer than the backup) and the backup holds more items than the
// album now: rows the damage took may then be in the backup alone, and copying
// the album over it would lose them for good. Any other album with fewer items
// than its backup has had items deleted, and its backup is renewed as always.
bool backupHoldsMoreSinceDamage(CDaoDatabase& held, const QString& path)
{
    const QFileInfo backup(BackupDBPath(path));
    const QFileInfo aside(DamagedDBPath(path));
    if (!backup.isFile() || !aside.isFile() || aside.lastModified() < backup.lastModified())
        return false;
    qint64 backed = 0;
    try {
        CDaoDatabase copy;
        copy.Open(backup.filePath(), false, true, connectString());
        backed = itemCount(copy);
    } catch (const CDaoException&) {
        return false; // a backup that cannot be read keeps nothing worth more
    }
    return itemCount(held) < backed;
}

} // namespace

std::optional<QString> CdbDatabase::redatingRoot()
{
    const QString folder = QFileInfo(GetName()).absolutePath();
    if (g_UserDataDir.isEmpty() || folder != QFileInfo(RemovableDBFolder()).absoluteFilePath())
        return folder;

    // A removable medium's album keeps its database here, away from its files:
    // they lie on whichever drive holds the medium of the album's serial. Without
    // that medium no file can be found, and the rows keep their dates rather than
    // all taking the present time.
    CdbFolderRecordset rootRow(this);
    rootRow.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM FolderMST WHERE Desktop <> 0"));
    if (rootRow.IsEOF())
        return std::nullopt;
    const quint32 serial = quint32(rootRow.m_MediaID);
    rootRow.Close();
    for (const VolumeInfo& v : Volumes().mountedVolumes()) {
        if ((v.type == DRIVE_REMOVABLE || v.type == DRIVE_CDROM) && v.hasSerial && v.serial == serial) {
            QString root = v.rootPath;
            while (root.endsWith(QLatin1Char('/')))
                root.chop(1);
            return root;
        }
    }
    return std::nullopt;
}

void CdbDatabase::redateItems()
{
    const std::optional<QString> root = redatingRoot();
    // Folder rows do not change during the walk; each is read once.
    QHash<qint32, std::optional<QString>> folders;

    CdbItemRecordset items(this);
    items.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM ItemMST"));
    for (; !items.IsEOF(); items.MoveNext()) {
        const qint32 folderNo = items.m_FolderNo;
        auto found = folders.constFind(folderNo);
        if (found == folders.constEnd()) {
            CdbFolderRecordset folder(this);
            folder.Open(
                dbOpenSnapshot, QStringLiteral("SELECT * FROM FolderMST WHERE FolderNo = ?"), {folderNo});
            found = folders.insert(folderNo,
                folder.IsEOF() ? std::nullopt : std::optional<QString>(DecodeDbText(folder.m_Path)));
        }
        if (!*found) {
            m_strError = QStringLiteral("指定されたFolderNo(%1)は存在していません。").arg(folderNo);
            continue;
        }
        if (!root)
            continue;
        const QString file
            = itemFilePath(*root, **found, DecodeDbText(items.m_Title), DecodeDbText(items.m_Ext));
        if (file.isEmpty() || hasExifBlock(file))
            continue;
        const COleDateTime date = fileDate(file);
        items.Edit();
        items.m_ItemDateTime = date;
        items.Update();
    }
    items.Close();
}

bool CdbDatabase::UpgradeDatabase()
{
    try {
        bool addBlurColumns = false;
        {
            CdbSysEnv env(this);
            env.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM SysEnv"));
            if (env.IsEOF()) {
                env.Close();
                Close();
                return false;
            }
            addBlurColumns = env.m_ApplicationVersion.compare(QLatin1String("1.0"), Qt::CaseInsensitive) == 0;
            env.Close();
        }
        // One transaction for the whole upgrade: a failure half-way would
        // otherwise leave the version stamped 3 over a table without its new
        // columns, which no later open would ever mend. It also makes the walk
        // over every item row quick.
        m_pWorkspace->BeginTrans();
        try {
            if (addBlurColumns)
                for (const char* sql : kBlurUpgrade)
                    Execute(QString::fromUtf8(sql), dbFailOnError);
            Execute(QStringLiteral("UPDATE SysEnv SET DatabaseVersion = 3"), dbFailOnError);
            redateItems();
            m_pWorkspace->CommitTrans();
        } catch (...) {
            rollbackQuietly();
            throw;
        }
        return true;
    } catch (const CDaoException& e) {
        m_strError = e.m_strDescription;
    } catch (const CMemoryException&) {
        m_strError = kDbErrMemory;
    }
    return false;
}

bool CdbDatabase::RepairDesktopDB(const QString& path)
{
    if (path.isEmpty()) {
        m_strError = QStringLiteral("空文字列が指定されました");
        return false;
    }
    if (!RepairDatabaseFile(path))
        return false;
    try {
        Open(path, false, false, connectString());
    } catch (const CDaoException& e) {
        m_strError = e.m_strDescription;
        Close();
        return false;
    } catch (const CMemoryException&) {
        m_strError = kDbErrMemory;
        Close();
        return false;
    }
    const bool ok = Guarded([&] {
        CdbSysEnv env(this);
        env.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM SysEnv"));
        if (env.IsEOF())
            return false;
        if (env.m_DatabaseVersion != 3) {
            if (env.m_DatabaseVersion == 2 && !UpgradeDatabase())
                return false;
            env.Edit();
            env.m_DatabaseVersion = 3;
            env.Update();
        }
        env.Close();
        return true;
    });
    Close();
    return ok;
}

bool CdbDatabase::CompactDesktopDB(const QString& path)
{
    const QString backup = BackupDBPath(path);
    // The album's copy is made with no name and linked in as the backup only
    // when whole and once the compaction has succeeded: a kill leaves nothing.
    UnnamedCopy copy;
    bool copied = false;
    bool compacted = false;
    try {
        // The copy that becomes the backup is taken while the file is held
        // exclusively, so that it is one consistent state of the album.
        {
            CDaoDatabase held;
            held.Open(path, true, false, connectString());
            // A damaged file must never become the backup: the backup is what a
            // damaged album falls back to. The check marks it for its next open.
            if (!held.QuickCheck()) {
                m_strError = CDaoException(DAOERR_DAMAGED, QString()).m_strDescription;
                return false;
            }
            if (backupHoldsMoreSinceDamage(held, path)) {
                m_strError = kBackupKept;
                return false;
            }
            copied = copy.Make(path, backup);
        }
        if (!copied) {
            m_strError = kCopyOrDeleteFailed;
            return false;
        }
        // Checks the file first, then writes the compacted database beside it
        // and puts it in place in one step: whatever fails, the album keeps a
        // whole database under its name.
        CDaoWorkspace::CompactDatabase(path, path, dbLangJapanese, dbVersion30, connectString());
        compacted = true;
    } catch (const CDaoException& e) {
        m_strError = e.m_strDescription;
    } catch (const CFileException&) {
        m_strError = kCopyOrDeleteFailed;
    } catch (const CMemoryException&) {
        m_strError = QStringLiteral("MemoryException CDaoError CompactDatabaseに失敗しました。");
    }
    if (!compacted) {
        // A damaged or busy file keeps the older backup, which may be the only
        // sound copy of the album; the copy goes with its object.
        return false;
    }
    // Only now does the copy of the file as it was replace the older backup (a
    // read-only one too: replacing a name needs no write permission on it).
    if (!copy.PutInPlace()) {
        m_strError = kCopyOrDeleteFailed;
        return false;
    }
    // The compacted file has the permissions of the file it replaced. Files here
    // have no hidden attribute, so it is not hidden.
    return true;
}
