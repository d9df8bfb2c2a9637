/*
 * Runs the backup, restore and removable disc commands from dialog to closing message, leaving the
 * archive work to WriteOdbArchive, ExtractOdbArchive and WriteDiscImage. Two process-wide records
 * carry state between calls: SetBackupDefFile fills the one BackupProc reads, and MakeCDDlgProc
 * fills the one MakeCDProc reads, so the setter has to run first for its values to count. The
 * staging functions all derive the same folder from the archive host. Outcomes come back as
 * OdbOutcome and are turned into message text and an integer code here.
 */
#include "platform/archive/archivecommands.h"

#include "platform/archive/archivehost.h"
#include "platform/archive/discimage.h"
#include "platform/archive/dlgmakedisc.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>
#include <sys/stat.h>

namespace {

const QString kBackupCaption = QStringLiteral("バックアップ");
const QString kRestoreCaption = QStringLiteral("復元");
const QString kDiscCaption = QStringLiteral("リムーバブルアルバムCD/DVD作成");

// Starts with the product title, its version and an empty text, so a backup made before any
// SetBackupDefFile call still carries a manifest with the title and version RestoreProc asks for.
struct BackupDefaults {
    QString path;
    OdbManifest manifest{QString::fromLatin1(kBackupTitle), QString::number(kBackupVersion), QString()};
};

BackupDefaults& backupDefaults()
{
    static BackupDefaults defaults;
    return defaults;
}

// Lives as long as the process, so the dialog reopens with the last confirmed choice, and
// MakeCDProc can read it although its own parameters carry neither mode nor image path.
struct DiscChoice {
    int mode = CDlgMakeDisc::ImageFile;
    QString imagePath;
};

DiscChoice& discChoice()
{
    static DiscChoice choice;
    return choice;
}

QString burnStagePath()
{
    return ArchiveHost().UserDataFolder() + QStringLiteral("burnstage");
}

// Removes what lies below the folder without following a link.
bool removeContents(const QString& folder)
{
    // The recursive or deleting call stands left of "&& ok" so that it still runs after an earlier
    // failure. Written the other way round, the first entry that could not be deleted would stop
    // the rest from being tried.
    bool ok = true;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : entries) {
        const QString path = fi.absoluteFilePath();
        // isDir() is also true for a link to a folder, so the link test sends such an entry to
        // QFile::remove, which deletes the link and leaves its target alone. A real folder is
        // emptied first because rmdir refuses one that still has entries.
        if (fi.isDir() && !fi.isSymLink()) {
            ok = removeContents(path) && ok;
            ok = QDir().rmdir(path) && ok;
        } else {
            ok = QFile::remove(path) && ok;
        }
    }
    return ok;
}

} // namespace

void SetBackupDefFile(const QString& path, const QString& title, int version, const QString& text)
{
    // Path and manifest are replaced together and stay in force for later backups until the next
    // call. The version is stored as decimal text, for example 200 as "200".
    BackupDefaults& d = backupDefaults();
    d.path = path;
    d.manifest = OdbManifest{title, QString::number(version), text};
}

bool GetBackupDefFile(const QString& path, QString* title, int* version, QString* text)
{
    OdbManifest manifest;
    // The outputs are written after the manifest has been read, so on failure the caller's
    // variables keep their values. A null pointer skips that output.
    if (!ReadOdbManifest(path, &manifest).ok())
        return false;
    if (title)
        *title = manifest.title;
    if (version)
        *version = manifest.VersionNumber().value_or(0);
    if (text)
        *text = manifest.text;
    return true;
}

QString BackupMessage(const OdbOutcome& outcome)
{
    switch (outcome.result) {
    case OdbResult::Ok:
        return QStringLiteral("バックアップが完了しました。");
    // Empty text tells BackupProc to show no box, since the user already knows of the cancel.
    case OdbResult::Cancelled:
        return {};
    case OdbResult::NoSpace:
        return QStringLiteral("保存先のディスクの空き容量が不足しています。\nバックアップを中止します。");
    case OdbResult::NoSource:
    case OdbResult::ReadFailed:
        return QStringLiteral("ファイルを読み込めませんでした。\n%1\nバックアップを中止します。")
            .arg(outcome.detail);
    default:
        return QStringLiteral("バックアップファイルを作成できませんでした。\n%1").arg(outcome.detail);
    }
}

QString RestoreMessage(const OdbOutcome& outcome)
{
    switch (outcome.result) {
    case OdbResult::Ok:
        // RestoreProc returns before asking for a message on success, so this empty text never
        // reaches a box there.
        return {};
    case OdbResult::Cancelled:
        return QStringLiteral("復元を中止しました。");
    case OdbResult::Unreadable:
    case OdbResult::Foreign:
        return QStringLiteral("Orrindav.2.0のバックアップファイルではありません。\n処理を中止します。");
    case OdbResult::NewerVersion:
        return QStringLiteral(
            "このバージョンより上のバックアップファイルは復元できません。\n処理を中止します。");
    case OdbResult::UnsafeMember:
        return QStringLiteral(
            "バックアップファイルに復元できないデータが含まれています。\n%1\n処理を中止します。")
            .arg(outcome.detail);
    case OdbResult::Damaged:
        return QStringLiteral("バックアップファイルが壊れています。\n処理を中止します。");
    case OdbResult::NoSpace:
        return QStringLiteral("復元先のディスクの空き容量が不足しています。\n処理を中止します。");
    case OdbResult::Conflict:
        return QStringLiteral(
            "復元先に同じ名前のリンクまたは種類の違うデータがあります。\n%1\n処理を中止します。")
            .arg(outcome.detail);
    default:
        return QStringLiteral("復元先に書き込めませんでした。\n%1\n処理を中止します。").arg(outcome.detail);
    }
}

int BackupProc(
    QWidget* owner, const QString& albumDir, const QString& defaultPath, const QList<OdbExtraMember>& extras)
{
    // A path from the caller wins over the remembered one; when both are empty the dialog keeps
    // its own starting folder and name.
    const QString offered = defaultPath.isEmpty() ? backupDefaults().path : defaultPath;
    CDialogT<QFileDialog> save(owner);
    save.setWindowTitle(QStringLiteral("バックアップファイルの保存"));
    save.setAcceptMode(QFileDialog::AcceptSave);
    // The question comes through our own message sink below.
    save.setOption(QFileDialog::DontConfirmOverwrite, true);
    save.setDefaultSuffix(QStringLiteral("odb"));
    save.setNameFilter(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟﾌｧｲﾙ (*.odb)"));
    if (!offered.isEmpty()) {
        const QFileInfo info(offered);
        // The dialog can start only in a folder that exists, so the offered one is created
        // beforehand, even if the user then cancels.
        QDir().mkpath(info.absolutePath());
        save.setDirectory(info.absolutePath());
        save.selectFile(info.fileName());
    }
    QString target;
    // Repeats the dialog until the target is usable: a folder of that name or a declined overwrite
    // asks again, and dismissing the dialog ends with 1 and nothing written.
    for (;;) {
        if (save.DoModal() != IDOK || save.selectedFiles().isEmpty())
            return 1;
        target = save.selectedFiles().first();
        const QFileInfo chosen(target);
        if (chosen.isDir()) {
            ShowMessage(
                QStringLiteral("同じ名前のフォルダがあるため、バックアップファイルを作成できません。"),
                kBackupCaption, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        if (chosen.exists()
            && ShowMessage(QStringLiteral("%1 は既に存在します。\n上書きしますか？").arg(target),
                   kBackupCaption, MB_YESNO | MB_ICONQUESTION)
                != IDYES)
            continue;
        break;
    }

    OdbOutcome outcome;
    {
        // The inner block ends the progress object's life before the message box appears;
        // otherwise the progress window would still be up behind it.
        std::unique_ptr<IArchiveProgress> progress = ArchiveHost().OpenProgress(owner, kBackupCaption);
        outcome = WriteOdbArchive(
            OdbBackupSource{albumDir, extras}, backupDefaults().manifest, target, progress.get());
    }
    const QString message = BackupMessage(outcome);
    if (!message.isEmpty())
        ShowMessage(
            message, kBackupCaption, outcome.ok() ? MB_OK | MB_ICONINFORMATION : MB_OK | MB_ICONEXCLAMATION);
    // Adding one to the result keeps the outcome's number distinct from the plain result value
    // RestoreProc returns; success is 0 in both.
    return outcome.ok() ? 0 : 1 + int(outcome.result);
}

int RestoreProc(QWidget* owner, const QString& backupFile, const QString& target)
{
    OdbOutcome outcome;
    {
        std::unique_ptr<IArchiveProgress> progress = ArchiveHost().OpenProgress(owner, kRestoreCaption);
        // The expected title and version are the fixed constants, not what SetBackupDefFile last
        // stored, so changing the backup defaults does not alter what can be restored.
        outcome = ExtractOdbArchive(
            backupFile, target, QString::fromLatin1(kBackupTitle), kBackupVersion, progress.get());
    }
    if (outcome.ok())
        return 0;
    ShowMessage(RestoreMessage(outcome), kRestoreCaption, MB_OK | MB_ICONEXCLAMATION);
    return int(outcome.result);
}

int MakeCDDlgProc(QWidget* owner)
{
    DiscChoice& choice = discChoice();
    CDlgMakeDisc dlg(owner);
    dlg.m_nMode = choice.mode;
    dlg.m_strImagePath = choice.imagePath.isEmpty()
        ? ArchiveHost().DocumentsFolder() + QStringLiteral("アルバム.iso")
        : choice.imagePath;
    // The remembered choice is updated below this return, so a cancelled dialog leaves the earlier
    // mode and path in force.
    if (dlg.DoModal() != IDOK)
        return -1;
    choice.mode = dlg.m_nMode;
    choice.imagePath = dlg.m_strImagePath;
    return 1;
}

bool GetTempBurnStagePath(QString* path)
{
    const QString stage = burnStagePath();
    struct stat st {
    };
    // lstat looks at the entry itself, so a link named like the staging folder is refused even
    // when it leads to a folder. When lstat finds nothing, mkpath creates the folder with its
    // parents.
    if (::lstat(QFile::encodeName(stage).constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return false;
    } else if (!QDir().mkpath(stage)) {
        return false;
    }
    *path = stage;
    return true;
}

bool GetCDBurnParam(int* method, QString* program)
{
    const QString section = QStringLiteral("BurnStage");
    *method = GetProfileInt(section, QStringLiteral("CDWriteMethod"), 0);
    *program = GetProfileString(section, QStringLiteral("CDWriteProgram"));
    return true;
}

bool WriteCDBurnParam(int method, const QString& program)
{
    const QString section = QStringLiteral("BurnStage");
    // Both values are queued in one batch, and the result of commit() stands for the pair, which
    // is why the single write results are discarded.
    ProfileWriteBatch batch;
    (void)WriteProfileInt(section, QStringLiteral("CDWriteMethod"), method);
    (void)WriteProfileString(section, QStringLiteral("CDWriteProgram"), program);
    return batch.commit();
}

int MakeCDProc(QWidget* owner, const QString& stageDir, int choice)
{
    // 1 is what MakeCDDlgProc returns after a confirmed dialog; its -1 for a cancel ends here
    // without a message.
    if (choice != 1)
        return 1;
    const DiscChoice& chosen = discChoice();
    if (chosen.mode == CDlgMakeDisc::StagedFiles) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(stageDir));
        return 0;
    }
    OdbOutcome outcome;
    {
        std::unique_ptr<IArchiveProgress> progress = ArchiveHost().OpenProgress(owner, kDiscCaption);
        outcome = WriteDiscImage(stageDir, chosen.imagePath, progress.get());
    }
    switch (outcome.result) {
    case OdbResult::Ok:
        ShowMessage(QStringLiteral("CD/DVDのイメージファイルを作成しました。\n%1").arg(chosen.imagePath),
            kDiscCaption, MB_OK | MB_ICONINFORMATION);
        return 0;
    case OdbResult::Cancelled:
        return 1;
    case OdbResult::NoSpace:
        ShowMessage(QStringLiteral(
                        "保存先のディスクの空き容量が不足しています。\nイメージファイルを作成できません。"),
            kDiscCaption, MB_OK | MB_ICONEXCLAMATION);
        return 1;
    default:
        ShowMessage(
            QStringLiteral("CD/DVDのイメージファイルを作成できませんでした。\n%1").arg(outcome.detail),
            kDiscCaption, MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
}

int IsEmptyBurnData()
{
    const QDir stage(burnStagePath());
    if (!stage.exists())
        return 1;
    // Uses the same filter as removeContents, so hidden files count as staged data and a complete
    // deletion is then seen as empty.
    return stage.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty()
        ? 1
        : 0;
}

int DeleteCDBurnData()
{
    const QString stage = burnStagePath();
    // A missing folder counts as success, while a plain file in its place gives 0 and is left
    // alone. The staging folder itself stays after its contents are deleted.
    if (!QFileInfo(stage).isDir() || QFileInfo(stage).isSymLink())
        return QFileInfo::exists(stage) ? 0 : 1;
    return removeContents(stage) ? 1 : 0;
}
