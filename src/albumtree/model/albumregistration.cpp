#include "albumtree/model/albumregistration.h"

#include "platform/fs/volumes.h"
#include "platform/ui/dialogbase.h"
#include "platform/ui/messagebox.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/filekind.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/systeminfo.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

QString caption()
{
    return QStringLiteral("アルバムの登録");
}

// What lies at a path, the link itself rather than what it points to.
enum class Entry { None, File, Folder, Other };

Entry entryAt(const QString& path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::None;
    if (S_ISREG(st.st_mode))
        return Entry::File;
    if (S_ISDIR(st.st_mode))
        return Entry::Folder;
    return Entry::Other;
}

// The side folders an album needs beside its database. Nothing marks them hidden
// here: the walks that turn files into items leave them out by their names.
enum class SideResult { Ok, InTheWay, NotMade };

SideResult makeSideFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists() || info.isSymLink())
        return info.isDir() ? SideResult::Ok : SideResult::InTheWay;
    return QDir().mkdir(folder) ? SideResult::Ok : SideResult::NotMade;
}

// ".feat", then ".xml"; false after the message of the first that fails.
bool makeSideFolders(const QString& dbPath, const QString& inTheWay, const QString& notMade)
{
    for (const char16_t* suffix : {kFeatureFolderSuffix, kExifFolderSuffix}) {
        switch (makeSideFolder(dbPath + QString::fromUtf16(suffix))) {
        case SideResult::Ok:
            break;
        case SideResult::InTheWay:
            ShowMessage(inTheWay, caption());
            return false;
        case SideResult::NotMade:
            ShowMessage(notMade, caption());
            return false;
        }
    }
    return true;
}

bool makeNewAlbumSideFolders(const QString& dbPath)
{
    return makeSideFolders(dbPath, QStringLiteral("アルバムに必要なフォルダの作成ができませんでした。(1)"),
        QStringLiteral("アルバムに必要なフォルダの作成ができませんでした。(2)"));
}

// A folder registered again: its side folders come back, then the refusal.
void refuseRegisteredAgain(const QString& dbPath)
{
    if (!makeSideFolders(dbPath, QStringLiteral("アルバムとして使用することができません。(1)"),
            QStringLiteral("アルバムとして使用することができません。(2)")))
        return;
    ShowMessage(QStringLiteral("既にアルバムとして登録されています。"), caption());
}

// The entry of the folder's name in the folder, whatever its case; "" when none.
// Only names are compared: a medium written elsewhere may spell the fixed names
// of an album otherwise.
QString findNameIgnoringCase(const QString& folder, const QString& name)
{
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

// Copies the regular files and folders below source into target (which exists),
// never replacing anything. Links and special files stay behind: a link from a
// medium would make later reads of the album's side files leave the album.
// Best effort: what cannot be copied is left out, as a missing side file is
// made again when its item is read.
void copyRegularTree(const QString& source, const QString& target)
{
    const QStringList names
        = QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString from = source + u'/' + name;
        const QString to = target + u'/' + name;
        switch (entryAt(from)) {
        case Entry::File:
            (void)QFile::copy(from, to); // left out when it fails, as said above
            break;
        case Entry::Folder:
            if (entryAt(to) == Entry::Folder || QDir().mkdir(to))
                copyRegularTree(from, to);
            break;
        default:
            break;
        }
    }
}

// The mount point of the volume that holds the path, with a trailing "/".
QString mountPointOf(const QString& path)
{
    const std::optional<VolumeInfo> volume = Volumes().volumeOf(path);
    return volume ? volume->rootPath : QString();
}

int driveTypeOf(const QString& path)
{
    if (!QFileInfo(path).isDir())
        return DRIVE_NO_ROOT_DIR;
    const std::optional<VolumeInfo> volume = Volumes().volumeOf(path);
    return volume ? volume->type : DRIVE_UNKNOWN;
}

// Whether a file can be made in the folder: one under the first free name
// "test0", "test1" ... is made and deleted again.
bool canWriteInto(const QString& folder)
{
    for (int n = 0;; ++n) {
        const QString probe = JoinAlbumPath(folder, QStringLiteral("test%1").arg(n));
        if (probe.isEmpty())
            return false;
        if (entryAt(probe) != Entry::None)
            continue;
        QFile file(probe);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.close();
        (void)file.remove(); // an empty file left behind harms nothing
        return true;
    }
}

// Brings the medium's own album database into the album's database path, and its
// EXIF side files into the album's ".xml" folder. false to stop silently.
bool takeMediumDatabase(const QString& mountPoint, const QString& dbPath)
{
    const QString found = findNameIgnoringCase(mountPoint, QStringLiteral("QF_Desktop.mdb"));
    // Only a regular file counts: a link on the medium could name any file here.
    if (found.isEmpty() || entryAt(mountPoint + found) != Entry::File)
        return true;
    const QString mediumDb = mountPoint + found;
    if (entryAt(dbPath) == Entry::None) {
        const QString tmp = CopyToTempBeside(mediumDb, dbPath);
        if (!tmp.isEmpty() && RenameNoReplace(tmp, dbPath) != 0)
            QFile::remove(tmp);
    }
    if (entryAt(dbPath) != Entry::File)
        return false;
    // A copy from a read-only medium keeps the medium's permissions.
    const QFileInfo copy(dbPath);
    if (!copy.isWritable()
        && !QFile::setPermissions(dbPath, QFile::permissions(dbPath) | QFileDevice::WriteOwner))
        return false;

    const QString mediumXml = findNameIgnoringCase(mountPoint, found + QStringLiteral(".xml"));
    const QString albumXml = ExifFolderOf(dbPath);
    if (mediumXml.isEmpty() || entryAt(mountPoint + mediumXml) != Entry::Folder || albumXml.isEmpty()
        || QFileInfo::exists(albumXml) || QFileInfo(albumXml).isSymLink())
        return true;
    if (!QDir().mkdir(albumXml)) {
        ShowMessage(QStringLiteral("アルバムに必要なフォルダの作成ができませんでした。"), caption());
        return false;
    }
    copyRegularTree(mountPoint + mediumXml, albumXml);
    return true;
}

} // namespace

QString BrowseAlbumFolder(QWidget* owner)
{
    CDialogT<QFileDialog> dlg(owner);
    dlg.setWindowTitle(QStringLiteral("新しいアルバムフォルダを選択してください。"));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDirectory(QDir::homePath());
    if (dlg.DoModal() != IDOK || dlg.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dlg.selectedFiles().constFirst();
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) {
        ShowMessage(QStringLiteral("有効なアルバムではありません。"), caption());
        return QString();
    }
    return QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
}

int CreateAlbumStore(const QString& path)
{
    // Folders are told apart exactly: "Trip" and "trip" are two folders here.
    const int count = g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM);
    for (int n = 1; n <= count; ++n) {
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, n);
        // The same folder reached through a link or ".." is the same album.
        if (entry && IsSameFolder(AlbumFolderOf(entry->Path), path)) {
            refuseRegisteredAgain(entry->Path);
            return 0;
        }
    }
    const QString localName = MakeLocalDBName();
    if (localName.isEmpty())
        return 0;
    const QString dbPath = JoinAlbumPath(path, QStringLiteral("QF_desktop.mdb"));
    if (dbPath.isEmpty() || CreateDesktopDB(dbPath, localName))
        return 0;
    if (!makeNewAlbumSideFolders(dbPath))
        return 0;
    DesktopEntry entry;
    entry.Path = dbPath;
    entry.LocalDBName = localName;
    entry.MediaID = 0;
    entry.Volume = path;
    entry.ReadOnly = 0;
    return g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, entry) + 1;
}

int CreateRemovableAlbumStore(const QString& path)
{
    QString label;
    quint32 serial = 0;
    if (GetVolumeInfoQuiet(path, &label, &serial) == 0) {
        ShowMessage(QStringLiteral("メディアがドライブに入っていません。"), caption());
        return 0;
    }
    // A file system without an identity gives no serial that could find the
    // medium again.
    if (serial == 0) {
        ShowMessage(QStringLiteral("このメディアは登録できません。"), caption());
        return 0;
    }
    const QString dbName = MakeRemovableDBName(serial);
    if (dbName.isEmpty())
        return 0;
    const QString dbPath = RemovableDBFolder() + u'/' + dbName;

    const int count = g_DesktopManager.GetDesktopCount(NK_REMOVABLE_ALBUM);
    for (int n = 1; n <= count; ++n) {
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, n);
        if (entry && entry->MediaID == serial) {
            refuseRegisteredAgain(entry->Path);
            return 0;
        }
    }

    const QString mountPoint = mountPointOf(path);
    if (mountPoint.isEmpty() || !takeMediumDatabase(mountPoint, dbPath))
        return 0;

    const QString localName = MakeLocalDBName();
    if (localName.isEmpty() || CreateDesktopDB(dbPath, localName))
        return 0;
    if (!makeNewAlbumSideFolders(dbPath))
        return 0;

    quint64 freeBytes = 0;
    const bool readOnly
        = driveTypeOf(path) == DRIVE_CDROM && (GetDriveFreeSpace(path, &freeBytes) != 0 || freeBytes == 0);

    DesktopEntry entry;
    entry.Path = dbPath;
    entry.LocalDBName = localName;
    entry.MediaID = serial;
    entry.Volume = label;
    entry.ReadOnly = readOnly ? 1 : 0;
    const int number = g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, entry) + 1;

    // The album's root row carries the medium's present label and state.
    CDesktopDBAccess access;
    if (access.Open(NK_REMOVABLE_ALBUM, number) == 0) {
        FolderData root;
        root.FolderNo = 0;
        root.MediaID = serial;
        root.Label = label;
        root.Desktop = true;
        root.ReadOnly = readOnly;
        root.ExtFlag = 0;
        root.Kind = NK_REMOVABLE_ALBUM;
        root.DesktopNo = number;
        if (!g_DesktopManager.LookupFolder(access.GetDatabase(), root, false)) {
            root.MediaID = serial;
            root.Label = label;
            root.ReadOnly = readOnly;
            // The registration holds the label too; the row catches up at the
            // next refresh of the album.
            (void)access.GetDatabase()->UpdateFolder(root);
        }
    }
    return number;
}

int RegisterAlbumFolder(const QString& chosen, const QString& networkRefusal, int* kind)
{
    *kind = 0;
    QString path = chosen;
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path.startsWith(QStringLiteral("//"))) {
        ShowMessage(networkRefusal);
        return -1;
    }
    const int type = driveTypeOf(path);
    if ((type == DRIVE_FIXED || type == DRIVE_REMOTE) && !canWriteInto(path)) {
        ShowMessage(QStringLiteral("書き込み禁止のフォルダです。"));
        return -1;
    }
    switch (type) {
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
        *kind = NK_REMOVABLE_ALBUM;
        return CreateRemovableAlbumStore(path);
    case DRIVE_FIXED:
        switch (ClassifyFolderLocation(path)) {
        case FolderIsProgram:
        case FolderInProgram:
        case FolderIsSystem:
        case FolderInSystem:
        case FolderSystemUnknown:
            ShowMessage(QStringLiteral("このフォルダはアルバムに追加できません。"));
            return -1;
        default:
            break;
        }
        *kind = NK_LOCAL_ALBUM;
        return CreateAlbumStore(path);
    case DRIVE_REMOTE:
        ShowMessage(networkRefusal);
        return -1;
    default:
        ShowMessage(QStringLiteral("パスが不正です。"));
        return -1;
    }
}
