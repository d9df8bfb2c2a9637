#include "store/sidefiles/sidefiles.h"

#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/db/enginelogs.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/services/mainframe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>

namespace {

// Told when a side file could not follow its item; the file is kept where the
// text says, under a name no item number will ever take.
const QString kSideFileSetAside = QStringLiteral("関連ファイル「%1」を移動先に移動できませんでした。\n"
                                                 "ファイルは次の場所に保存しました。\n%2");

QString sidePath(const QString& dbPath, const char16_t* suffix)
{
    return IsUsableAlbumDbPath(dbPath) ? dbPath + QString::fromUtf16(suffix) : QString();
}

// The folder exists or has been made (its parent is the album's folder, which
// must already exist: nothing above it is created).
bool ensureFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkdir(folder);
}

bool isRegularFile(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

// Copies source over target through a temporary file in the target's folder,
// renamed into place, so a failure never leaves a half-written target.
bool copyReplacing(const QString& source, const QString& target)
{
    const QFileInfo t(target);
    const QString temp = t.absolutePath() + QStringLiteral("/.~") + t.fileName() + u'.'
        + QUuid::createUuid().toString(QUuid::Id128);
    if (!QFile::copy(source, temp))
        return false;
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

// Keeps a side file that could not move to its new item: inside the source side
// folder's "unplaced" folder, under its own name (numbered when taken). The
// path where it now lies, or "" when even that failed (it then stays where it
// was, the one place left where it is not lost).
QString setAside(const QString& sideFolder, const QString& file)
{
    const QString folder = sideFolder + u'/' + QString::fromUtf16(kUnplacedFolderName);
    if (!ensureFolder(folder))
        return QString();
    QString target = folder + u'/' + QFileInfo(file).fileName();
    if (QFileInfo::exists(target))
        target = MakeUniqueFileName(target);
    if (target.isEmpty() || RenameNoReplace(file, target) != 0)
        return QString();
    return target;
}

// Copies or moves one side file to its target (in targetFolder, made when
// missing). true when the target now holds the source's file.
bool transfer(const QString& source, const QString& sourceFolder, const QString& targetFolder,
    const QString& target, bool move, QStringList* setAsideReport)
{
    if (!isRegularFile(source))
        return true;
    if (source == target)
        return true;
    const bool folderOk = ensureFolder(targetFolder);
    if (!move)
        return folderOk && copyReplacing(source, target);
    if (folderOk && MoveFileForce(source, target) == 0)
        return true;
    // The move failed (the target name taken, the folder or the file system
    // refused). Left here, a later item given the old number would adopt it.
    const QString kept = setAside(sourceFolder, source);
    setAsideReport->append(
        kSideFileSetAside.arg(QFileInfo(source).fileName(), kept.isEmpty() ? source : kept));
    return false;
}

// Removes a side folder with everything inside.
void removeFolder(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    DeleteFolderContents(folder);
    QDir().rmdir(folder);
}

} // namespace

bool IsUsableAlbumDbPath(const QString& dbPath)
{
    if (!dbPath.startsWith(u'/') || dbPath.contains(QChar(0)) || dbPath.endsWith(u'/'))
        return false;
    const QStringList parts = dbPath.mid(1).split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return false;
    }
    return IsPlainFileName(parts.last());
}

QString OriginalFolderOf(const QString& dbPath)
{
    return sidePath(dbPath, kOriginalFolderSuffix);
}

QString ExifFolderOf(const QString& dbPath)
{
    return sidePath(dbPath, kExifFolderSuffix);
}

QString FeatureFolderOf(const QString& dbPath)
{
    return sidePath(dbPath, kFeatureFolderSuffix);
}

QString ExifSideFilePath(const QString& dbPath, qint32 itemNo)
{
    const QString folder = ExifFolderOf(dbPath);
    if (folder.isEmpty() || itemNo <= 0)
        return QString();
    return folder + u'/' + QString::number(itemNo) + QStringLiteral(".xml");
}

QString FeatureFilePath(const QString& dbPath, qint32 itemNo)
{
    const QString folder = FeatureFolderOf(dbPath);
    if (folder.isEmpty() || itemNo <= 0)
        return QString();
    return folder + u'/' + QString::number(itemNo);
}

QString OriginalFilePath(const QString& dbPath, qint32 itemNo, const QString& dotExt)
{
    const QString folder = OriginalFolderOf(dbPath);
    if (folder.isEmpty() || itemNo <= 0)
        return QString();
    if (!dotExt.isEmpty() && (!dotExt.startsWith(u'.') || dotExt.contains(u'/') || dotExt.contains(QChar(0))))
        return QString();
    return folder + u'/' + QString::number(itemNo) + dotExt;
}

QString FirstVersionPlacePath(const QString& dbPath, qint32 itemNo)
{
    const QString folder = OriginalFolderOf(dbPath);
    if (folder.isEmpty() || itemNo <= 0)
        return QString();
    return folder + QStringLiteral("/.") + QString::number(itemNo) + QStringLiteral(".place");
}

QString CurrentAlbumDbPath()
{
    int kind = 0;
    int number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    return entry ? entry->Path : QString();
}

bool FindOriginalFileIn(const QString& dbPath, qint32 itemNo, QString* path)
{
    if (path)
        path->clear();
    const QString folder = OriginalFolderOf(dbPath);
    if (folder.isEmpty() || itemNo <= 0)
        return false;
    const QString number = QString::number(itemNo);
    // Dot-files are our own temporary files (and what Linux calls hidden).
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString name = fi.fileName();
        if (fi.isDir() || name.startsWith(u'.'))
            continue;
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0 || name.left(dot) != number)
            continue;
        if (path)
            *path = fi.filePath();
        return true;
    }
    return false;
}

bool FindOriginalFile(qint32 itemNo, QString* path)
{
    return FindOriginalFileIn(CurrentAlbumDbPath(), itemNo, path);
}

void DeleteItemSideFilesIn(const QString& dbPath, qint32 itemNo)
{
    QString original;
    if (FindOriginalFileIn(dbPath, itemNo, &original))
        DeleteFileForce(original);
    for (const QString& file : {FirstVersionPlacePath(dbPath, itemNo), ExifSideFilePath(dbPath, itemNo),
             FeatureFilePath(dbPath, itemNo)}) {
        if (!file.isEmpty() && isRegularFile(file))
            DeleteFileForce(file);
    }
}

void DeleteItemSideFiles(qint32 itemNo)
{
    DeleteItemSideFilesIn(CurrentAlbumDbPath(), itemNo);
}

bool CopyItemSideFilesByPath(
    const QString& sourceDb, qint32 sourceNo, const QString& targetDb, qint32 targetNo, bool move)
{
    if (!IsUsableAlbumDbPath(sourceDb) || !IsUsableAlbumDbPath(targetDb) || sourceNo <= 0 || targetNo <= 0)
        return false;
    bool allPlaced = true;
    QStringList report;

    QString original;
    if (FindOriginalFileIn(sourceDb, sourceNo, &original)) {
        const QString name = QFileInfo(original).fileName();
        const QString dotExt = name.mid(name.lastIndexOf(u'.'));
        allPlaced &= transfer(original, OriginalFolderOf(sourceDb), OriginalFolderOf(targetDb),
            OriginalFilePath(targetDb, targetNo, dotExt), move, &report);
        allPlaced &= transfer(FirstVersionPlacePath(sourceDb, sourceNo), OriginalFolderOf(sourceDb),
            OriginalFolderOf(targetDb), FirstVersionPlacePath(targetDb, targetNo), move, &report);
    }
    allPlaced &= transfer(ExifSideFilePath(sourceDb, sourceNo), ExifFolderOf(sourceDb),
        ExifFolderOf(targetDb), ExifSideFilePath(targetDb, targetNo), move, &report);
    allPlaced &= transfer(FeatureFilePath(sourceDb, sourceNo), FeatureFolderOf(sourceDb),
        FeatureFolderOf(targetDb), FeatureFilePath(targetDb, targetNo), move, &report);

    if (!report.isEmpty()) {
        BringMainWindowToFront();
        ShowMessage(report.join(QStringLiteral("\n\n")), QString(), MB_OK | MB_ICONEXCLAMATION);
    }
    return allPlaced;
}

bool CopyItemSideFiles(CdbDatabase* source, qint32 sourceNo, CdbDatabase* target, qint32 targetNo, bool move)
{
    if (!source || !target)
        return false;
    return CopyItemSideFilesByPath(
        source->GetItemDataFolder(), sourceNo, target->GetItemDataFolder(), targetNo, move);
}

bool CopyItemSideFilesToNewItem(
    CdbDatabase* source, qint32 sourceNo, CdbDatabase* target, qint32 newNo, bool move)
{
    if (!source || !target)
        return false;
    const QString targetDb = target->GetItemDataFolder();
    if (targetDb == source->GetItemDataFolder() && newNo == sourceNo)
        return true;
    DeleteItemSideFilesIn(targetDb, newNo);
    return CopyItemSideFiles(source, sourceNo, target, newNo, move);
}

void DeleteDesktopSideData(const QString& dbPath)
{
    if (!IsUsableAlbumDbPath(dbPath))
        return;
    removeFolder(OriginalFolderOf(dbPath));
    removeFolder(ExifFolderOf(dbPath));
    removeFolder(FeatureFolderOf(dbPath));
    // The engine's log, log index and journal belong to the database: left
    // behind, they would be played into a new album database made under the same
    // name. Files a crash left are held by nobody and go now; those of a
    // connection that still holds the database are left to it, and an album
    // made under the name later removes them before it takes the name. Asked
    // before the database goes, while its lock bytes can still be read.
    const bool held = EngineFilesInUse(dbPath);
    for (const QString& file : {dbPath, dbPath + QString::fromUtf16(kBackupSuffix)}) {
        if (isRegularFile(file))
            DeleteFileForce(file);
    }
    if (!held)
        RemoveEngineLogs(dbPath);
}

int AlbumKindOfNode(int nodeKind)
{
    // The calendar shows a day of an album under the album's kind with 0x1000 in
    // place of the album class.
    if ((nodeKind & 0x1000) && (nodeKind & 7) == NK_ALBUM_ROOT)
        nodeKind = (nodeKind & 0xFF) | NK_ALBUM_CLASS;
    switch (nodeKind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
        return NK_LOCAL_ALBUM;
    case NK_NETWORK_ALBUM:
    case NK_NETWORK_FOLDER:
        return NK_NETWORK_ALBUM;
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER:
        return NK_REMOVABLE_ALBUM;
    default:
        return 0;
    }
}

int RemoveEmptyImportFolder(const QString& folderPath, int nodeKind, int albumNo)
{
    if (!MainFrame().Settings().KankyoImportDate)
        return 1;
    QString folder = folderPath;
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !QFileInfo(folder).isReadable())
        return 0;
    // Anything at all inside, dot-files and folders included, makes it not empty.
    const QStringList entries
        = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!entries.isEmpty())
        return 1;
    if (!QDir().rmdir(folder))
        return 1;
    if (nodeKind != 0) {
        g_DesktopManager.PurgeMissingFolders(AlbumKindOfNode(nodeKind), albumNo);
        if (IMainView* view = MainFrame().GetMainView()) {
            if (IDesktopTree* tree = view->Tree())
                tree->SyncFolderNodes();
        }
    }
    return 1;
}
