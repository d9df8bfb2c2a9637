// Encrypting every picture file of the current folder with a password, or
// decrypting them again, optionally with every folder below it. Each file is
// rewritten in place: the unchanged file is parked beside it under a ".tmp<n>"
// name while the cipher writes the new one under the file's own name, and comes
// back whenever the cipher or the item's row fails. The item's kept first
// version is encrypted or decrypted with it. The parked file goes only
// once the item's row says what the file now is.
#include "albumtree/model/treefoldercrypt.h"

#include "albumtree/model/desktoptreectrl.h"
#include "browser/context/itembrowser.h"
#include "browser/rewrite/ciphersupport.h"
#include "browser/rewrite/itemencryption.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/dialogs/dlgdecryptpassword.h"
#include "pipeline/dialogs/dlgencryptpassword.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/system/systeminfo.h"

#include <QFileInfo>

namespace {

QString cryptCaption(bool decrypt)
{
    return decrypt ? QStringLiteral("暗号化の解除") : QStringLiteral("暗号化");
}

// The caption of the file worker's own messages.
QString fileCaption(bool decrypt)
{
    return decrypt ? QStringLiteral("暗号化解除") : QStringLiteral("暗号化");
}

QString fileErrorText(bool decrypt)
{
    return decrypt ? QStringLiteral("暗号化解除処理中にエラーが発生しました")
                   : QStringLiteral("暗号化処理中にエラーが発生しました");
}

} // namespace

CTreeFolderCrypt::CTreeFolderCrypt(CDesktopTreeCtrl& tree)
    : m_tree(tree)
{
}

void CTreeFolderCrypt::OnEncryptFolder()
{
    runFolderCrypt(false);
}

void CTreeFolderCrypt::OnDecryptFolder()
{
    runFolderCrypt(true);
}

void CTreeFolderCrypt::runFolderCrypt(bool decrypt)
{
    QString password;
    bool subFolders = false;
    if (decrypt) {
        CDlgDecryptPassword dlg(MainWindow());
        dlg.m_bShowSubFolder = 1;
        if (dlg.DoModal() != IDOK)
            return;
        password = dlg.m_strPassword;
        subFolders = dlg.m_bSubFolder != 0;
    } else {
        CDlgEncryptPassword dlg(MainWindow());
        dlg.m_bShowSubFolder = 1;
        if (dlg.DoModal() != IDOK)
            return;
        password = dlg.m_strPassword;
        subFolders = dlg.m_bSubFolder != 0;
        // The preview lets go of its file, so that the file can be replaced.
        if (IItemBrowser* browser = m_tree.Browser())
            browser->ReleasePreviewFile();
    }

    FolderData current;
    g_DesktopManager.GetSelection(&current, nullptr);
    const int level = current.Kind & 7;
    if ((current.Kind & 0x3F00) != NK_ALBUM_CLASS || (level != NK_ALBUM_ROOT && level != NK_SUBFOLDER))
        return;
    QString albumDir = g_DesktopManager.GetCurrentAlbumDir(true);
    if (albumDir.isEmpty())
        return;
    // Disk paths come from the stored paths as they are: "Trip" and "TRIP" are
    // two folders here.
    const QString folderPath = JoinAlbumPath(albumDir, current.Path);
    if (folderPath.isEmpty())
        return;

    bool wrongPassword = false;
    const int result = CryptFolder(current.FolderNo, folderPath + QLatin1Char('/'), password, true, decrypt);
    if (IMainView* view = MainFrame().GetMainView())
        view->RedisplayItems(current);
    if (result == 2)
        return;
    wrongPassword = result == 3;

    if (subFolders) {
        QList<FolderData> rows;
        CdbDatabase& db = g_DesktopManager.m_db;
        (void)db.ForEachFolder([&rows](const FolderData& row) {
            rows.append(row);
            return true;
        });
        for (const FolderData& row : std::as_const(rows)) {
            // The folder itself was done above; below it means below it by
            // whole names, so "AB" is not below "A".
            if (row.Path == current.Path || row.Path.isEmpty())
                continue;
            if (!current.Path.isEmpty() && !row.Path.startsWith(current.Path + QLatin1Char('/')))
                continue;
            const QString path = JoinAlbumPath(albumDir, row.Path);
            if (path.isEmpty())
                continue; // a row that would lead outside the album names none of its folders
            const int r = CryptFolder(row.FolderNo, path + QLatin1Char('/'), password, false, decrypt);
            if (r == 2)
                break;
            wrongPassword = wrongPassword || r == 3;
        }
    }
    if (decrypt && wrongPassword)
        ShowMessage(QStringLiteral("パスワードが違っていて、暗号化が解除されないファイルがありました。"),
            cryptCaption(true), MB_OK);
}

int CTreeFolderCrypt::CryptFolder(
    qint32 folderNo, const QString& folderPath, const QString& password, bool displayed, bool decrypt)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    // The rows are read whole first: the thumbnails made below read items too.
    if (!db.FirstFolderItem(folderNo))
        return 1;
    QList<ItemData> items;
    for (;;) {
        ItemData item;
        bool end = false;
        if (!db.NextItem(item, end) || end)
            break;
        items.append(item);
    }
    (void)db.EndItem(); // the rows are read

    bool cancelled = false;
    bool wrongPassword = false;
    for (const ItemData& item : std::as_const(items)) {
        const QString name = ItemFileName(item);
        const QString path = CommandItemFilePath(folderPath, item, cryptCaption(decrypt));
        if (path.isEmpty())
            continue;
        const QFileInfo file(path);
        if (!file.exists() || file.isDir())
            continue;
        if (IsWriteProtected(file)) {
            ShowMessage(QStringLiteral("ファイル ") + name
                    + (decrypt ? QStringLiteral(" 書き込み禁止になっていますので、暗号化の解除ができません。")
                               : QStringLiteral(" 書き込み禁止になっていますので、暗号化できません。")),
                cryptCaption(decrypt), MB_OK);
            continue;
        }
        QString parked;
        const int result = CryptFile(path, password, decrypt, &parked);
        if (result == 2) {
            cancelled = true;
            break;
        }
        if (result == 3)
            wrongPassword = true;
        if (result != 0)
            continue;
        // The kept first version goes the same way, or the item stays as it was.
        CFirstVersionCipher kept(item.ItemNo);
        if (kept.Apply(password, decrypt) != 0) {
            RestoreParkedFile(path, parked);
            ShowMessage(fileErrorText(decrypt), fileCaption(decrypt), MB_OK);
            continue;
        }

        ItemData changed = item;
        if (decrypt) {
            changed.ExtFlag &= ~quint32(1);
            if (changed.ItemType == IT_ENCRYPTED_PICTURE)
                changed.ItemType = IT_PICTURE;
        } else {
            changed.ExtFlag |= 1;
            if (changed.ItemType == IT_PICTURE)
                changed.ItemType = IT_ENCRYPTED_PICTURE;
        }
        // The row first: an item whose row still says the old state keeps its
        // old file.
        if (!db.UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, changed)) {
            kept.Rollback();
            RestoreParkedFile(path, parked);
            ShowMessage(fileErrorText(decrypt), fileCaption(decrypt), MB_OK);
            continue;
        }
        kept.Finish();
        (void)DeleteFileForce(parked); // the new file and its row are complete
        if (!decrypt) {
            (void)db.DeleteThumbnail(item.ItemNo); // an encrypted picture shows no thumbnail
        } else {
            ThumbData thumb;
            thumb.ItemNo = item.ItemNo;
            if (MakeItemThumbnail(1, &thumb, changed, path, 0.0, false))
                g_DesktopManager.StoreThumbnail(&db, thumb);
        }
        if (displayed)
            NotifyEntryChanged(item.ItemNo); // the cell shows what is stored now
    }

    if (cancelled) {
        ShowMessage(decrypt ? QStringLiteral("暗号化の解除処理を中止しました。")
                            : QStringLiteral("暗号化処理を中止しました。"),
            cryptCaption(decrypt), MB_OK);
        return 2;
    }
    return wrongPassword ? 3 : 0;
}

int CTreeFolderCrypt::CryptFile(
    const QString& path, const QString& password, bool decrypt, QString* parkedOut)
{
    const int state = GetEncryptState(path);
    if (decrypt) {
        // Files of the older edition are left to their own program.
        if (state != 1)
            return 1;
        if (CheckEncryptPassword(path, password) != 0)
            return 3;
    } else if (state != 0) {
        return 1;
    }

    const QFileInfo file(path);
    if (!file.exists()) {
        ShowMessage(fileErrorText(decrypt), fileCaption(decrypt), MB_OK);
        return 1;
    }
    quint64 free = 0;
    if (GetDriveFreeSpace(path, &free) != 0)
        free = 0;
    if (free < quint64(file.size())) {
        ShowMessage(MountPointOf(path)
                + (decrypt ? QStringLiteral(" ドライブの空き容量が十分でない為、暗号化解除処理を中止します。")
                           : QStringLiteral(" ドライブの空き容量が十分でない為、暗号化処理を中止します。")),
            fileCaption(decrypt), MB_OK);
        return 1;
    }

    const QString parked = CItemEncryption::ParkingName(path);
    const QFile::Permissions permissions = file.permissions();
    if (MoveFileForce(path, parked) != 0)
        return 1;
    int result = 0;
    {
        CCipherProgress progress(MainWindow());
        result = EncryptImageFile(parked, path, password, decrypt, true, &progress);
    }
    if (result == 10) {
        RestoreParkedFile(path, parked);
        (void)QFile::setPermissions(path, permissions); // moving it cleared its read-only state
        return 2;
    }
    if (result != 0) {
        RestoreParkedFile(path, parked);
        (void)QFile::setPermissions(path, permissions);
        // Told, so that no file is taken for converted that was not.
        ShowMessage(fileErrorText(decrypt), fileCaption(decrypt), MB_OK);
        return 1;
    }
    (void)QFile::setPermissions(path, permissions); // the cipher's file otherwise keeps its own mode
    if (parkedOut)
        *parkedOut = parked;
    else
        (void)DeleteFileForce(parked); // nobody waits to write a row first
    return 0;
}
