#include "albumtree/model/treealbumbackup.h"

#include "albumtree/dialogs/dlgrestore.h"
#include "albumtree/model/albumbackup.h"
#include "albumtree/model/albumregistration.h"
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/tabpane/foldertabctrl.h"
#include "platform/archive/archivecommands.h"
#include "platform/dao/daojournal.h"
#include "platform/fs/volumes.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/requests/requestbusy.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/systeminfo.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString kRestoreCaption = QStringLiteral("復元");

std::function<QDate()>& backupClock()
{
    static std::function<QDate()> clock;
    return clock;
}

// The side files and folders of an album database that a backup carries under
// the database's local name.
const char* const kSideSuffixes[] = {"", ".bk", ".xml", ".feat", ".Original"};

} // namespace

AlbumCommandScope::AlbumCommandScope(IBrowserFrame* frame)
    : m_frame(frame)
    , m_focus(QApplication::focusWidget())
{
    g_bRequestBusy = 1;
}

AlbumCommandScope::~AlbumCommandScope()
{
    if (m_focus)
        m_focus->setFocus();
    if (m_frame)
        m_frame->ProcessExternalRequests();
    else
        g_bRequestBusy = 0;
}

ClosedAlbumDatabase::ClosedAlbumDatabase()
{
    CdbDatabase& db = g_DesktopManager.m_db;
    m_wasOpen = db.IsOpen();
    if (!m_wasOpen)
        return;
    m_localPath = db.m_strLocalPath;
    m_path = db.m_strPath;
    m_writeAheadLog = UsesWriteAheadLog(db);
    (void)db.CloseDatabase(); // closed in any case; a lock row left behind goes at the next open
}

ClosedAlbumDatabase::~ClosedAlbumDatabase()
{
    // A failed open says why itself.
    if (m_wasOpen && g_DesktopManager.m_db.OpenDatabase(GetComputerUserName(), m_localPath, m_path, false)
        && m_writeAheadLog)
        (void)UseWriteAheadLog(g_DesktopManager.m_db); // refused: the rollback journal serves as before
}

QWidget* CommandOwner(QWidget* tree)
{
    if (QWidget* main = MainWindow())
        return main;
    return tree ? tree->window() : nullptr;
}

QString DefaultBackupPath(const QDate& day)
{
    return g_MyDocumentsDir
        + QStringLiteral("%1年%2月%3日バックアップ.odb")
              .arg(day.year())
              .arg(day.month(), 2, 10, QLatin1Char('0'))
              .arg(day.day(), 2, 10, QLatin1Char('0'));
}

void SetBackupClockForTests(std::function<QDate()> clock)
{
    backupClock() = std::move(clock);
}

CTreeAlbumBackup::CTreeAlbumBackup(CDesktopTreeCtrl& tree)
    : m_tree(tree)
{
}

void CTreeAlbumBackup::OnBackupAlbum()
{
    const AlbumCommandScope scope(m_tree.Frame());
    CDesktopTreeCtrl::NodeInfo info;
    QTreeWidgetItem* node = m_tree.CommandNode();
    if (!node || m_tree.ResolveNode(node, &info) != 0)
        return;
    if (info.nodeKind != NK_LOCAL_ALBUM && info.nodeKind != NK_REMOVABLE_ALBUM)
        return;
    BackupAlbum(info.albumKind, info.number);
}

void CTreeAlbumBackup::OnBackup()
{
    const AlbumCommandScope scope(m_tree.Frame());
    FolderData selected;
    g_DesktopManager.GetSelection(&selected, nullptr);
    if (selected.Kind != NK_LOCAL_ALBUM && selected.Kind != NK_REMOVABLE_ALBUM)
        return;
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    if (kind != selected.Kind || number <= 0)
        return;
    BackupAlbum(kind, number);
}

bool CTreeAlbumBackup::CanBackup()
{
    FolderData selected;
    g_DesktopManager.GetSelection(&selected, nullptr);
    return selected.Kind == NK_LOCAL_ALBUM || selected.Kind == NK_REMOVABLE_ALBUM;
}

void CTreeAlbumBackup::BackupAlbum(int kind, int number)
{
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    if (!entry)
        return;
    FolderData root;
    root.Kind = kind;
    root.DesktopNo = number;
    root.Desktop = true;
    root.MediaID = entry->MediaID;
    root.Label = entry->Volume;
    root.ReadOnly = entry->ReadOnly != 0;
    QString albumDir;
    if (g_DesktopManager.GetFolderPath(root, &albumDir, true) != FP_OK || albumDir.isEmpty())
        return;
    // A removable album keeps its database in the per-user data folder: it goes
    // in under the name a local album's has, so that the backup restores whole.
    QList<OdbExtraMember> extras;
    if (kind == NK_REMOVABLE_ALBUM) {
        for (const char* suffix : kSideSuffixes)
            extras.append(OdbExtraMember{entry->Path + QLatin1String(suffix),
                QStringLiteral("QF_desktop.mdb") + QLatin1String(suffix)});
    }
    const QString databasePath = entry->Path;
    const ClosedAlbumDatabase closed;
    const QDate today = backupClock() ? backupClock()() : QDate::currentDate();
    const QString defaultPath = DefaultBackupPath(today);
    SetBackupDefFile(defaultPath, QString::fromLatin1(kBackupTitle), kBackupVersion, QString());
    (void)BackupProc(CommandOwner(&m_tree), albumDir, defaultPath, extras); // it says what happened itself
}

void CTreeAlbumBackup::OnRestoreAlbum()
{
    // The restore belongs to the main window's command; the menu's run only
    // leaves the tree's menu first.
    QTimer::singleShot(0, &m_tree, [this] { OnRestore(); });
}

void CTreeAlbumBackup::OnRestore()
{
    const AlbumCommandScope scope(m_tree.Frame());
    CDlgRestore dlg(CommandOwner(&m_tree));
    if (dlg.DoModal() != IDOK)
        return;
    const QString backupFile = dlg.m_strBackupFile;
    QString target = dlg.m_strTarget;

    // An unreadable file, another product's file or a version that is no number
    // is no backup of ours.
    QString title;
    int version = 0;
    if (!GetBackupDefFile(backupFile, &title, &version, nullptr) || title != QLatin1String(kBackupTitle)) {
        ShowMessage(QStringLiteral("Orrindav.2.0のバックアップファイルではありません。\n処理を中止します。"),
            kRestoreCaption);
        return;
    }
    if (version > kBackupVersion) {
        ShowMessage(QStringLiteral(
                        "このバージョンより上のバックアップファイルは復元できません。\n処理を中止します。"),
            kRestoreCaption);
        return;
    }

    while (target.size() > 1 && target.endsWith(u'/'))
        target.chop(1);
    if (target.isEmpty())
        return;
    if (IsRegisteredAlbumFolder(target)) {
        ShowMessage(QStringLiteral("復元先に指定されたフォルダは既にアルバムに登録されています。"));
        return;
    }
    // Asked of the folder the extraction will write into, as the refusal above.
    if (QFileInfo::exists(JoinAlbumPath(ResolvedFolderPath(target), QStringLiteral("QF_desktop.mdb")))
        && ShowMessage(
               QStringLiteral("復元先に指定されたフォルダは、以前にアルバムに登録されていました。\n"
                              "復元作業を行うと以前のデータベースは上書きされます。\n処理を続けますか？"),
               kRestoreCaption, MB_YESNO | MB_ICONQUESTION)
            != IDYES)
        return;

    {
        const ClosedAlbumDatabase closed;
        if (RestoreProc(CommandOwner(&m_tree), backupFile, target) != 0)
            return;
    }

    int kind = 0;
    const int number
        = RegisterAlbumFolder(target, QStringLiteral("ネットワーク先の登録はできません。"), &kind);
    if (number < 0)
        return;
    // The left pane ends a registration as its own command does.
    if (auto* pane = qobject_cast<CFolderTabCtrl*>(m_tree.parentWidget())) {
        pane->FinishAlbumRegistration(kind, number);
        return;
    }
    if (number > 0 && m_tree.AddAlbumNode(kind, number))
        m_tree.BuildAlbumTree(false, false);
    m_tree.SaveDesktopEntries();
    if (number > 0)
        (void)m_tree.SelectFolderNode(kind, number, QString()); // the node was just added
    g_DesktopManager.RefreshDataPane();
}

bool CTreeAlbumBackup::IsRegisteredAlbumFolder(const QString& target)
{
    // The extraction writes into the folder the target leads to: a link or ".."
    // naming a registered album's folder is that album's folder.
    for (int n = 1; n <= g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM); ++n) {
        const DesktopEntry* e = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, n);
        if (e && (IsSameFolder(e->Volume, target) || IsSameFolder(AlbumFolderOf(e->Path), target)))
            return true;
    }
    const std::optional<VolumeInfo> volume = Volumes().volumeOf(ResolvedFolderPath(target));
    for (int n = 1; n <= g_DesktopManager.GetDesktopCount(NK_REMOVABLE_ALBUM); ++n) {
        const DesktopEntry* e = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, n);
        if (e
            && (IsSameFolder(e->Volume, target)
                || (volume && volume->hasSerial && e->MediaID == volume->serial)))
            return true;
    }
    return false;
}
