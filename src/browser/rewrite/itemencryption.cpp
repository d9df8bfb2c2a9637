#include "browser/rewrite/itemencryption.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "browser/rewrite/ciphersupport.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/dialogs/dlgdecryptpassword.h"
#include "pipeline/dialogs/dlgencryptpassword.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/system/systeminfo.h"

#include <QFileInfo>

CItemEncryption::CItemEncryption(CDataShowPane& pane, bool decrypt)
    : m_pane(pane)
    , m_bDecrypt(decrypt)
{
}

QString CItemEncryption::ParkingName(const QString& path)
{
    for (int n = 0;; ++n) {
        const QString name = path + QStringLiteral(".tmp%1").arg(n);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

void CItemEncryption::Run()
{
    if (m_bDecrypt) {
        CDlgDecryptPassword dlg(&m_pane.View());
        if (dlg.DoModal() != IDOK)
            return;
        m_strPassword = dlg.m_strPassword;
    } else {
        CDlgEncryptPassword dlg(&m_pane.View());
        if (dlg.DoModal() != IDOK)
            return;
        m_strPassword = dlg.m_strPassword;
    }
    g_DesktopManager.ClearWorkDirs();

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_NONE || (node.Kind & 7) == 1)
        return;
    const bool albumFolder = node.Kind != NK_SEARCH_RESULT && (node.Kind & 0x3F00) == 0x100
        && ((node.Kind & 7) == 2 || (node.Kind & 7) == 4);
    QString folder;
    if (albumFolder) {
        folder = g_DesktopManager.GetSelectedFolderDir(true);
        if (folder.isEmpty())
            return;
    }

    // The items by number, each found afresh: a decrypted item reloads the
    // array, after which an index taken before may name another item.
    const std::vector<int> indices = m_pane.SelectedIndices();
    std::vector<qint32> itemNos;
    for (int i : indices)
        if (const ItemEntry* entry = g_ItemArray.GetAt(i))
            itemNos.push_back(entry->Item.ItemNo);
    m_bForceProgress = itemNos.size() > 1;
    m_pane.View().ReleasePreviewFile();

    CCipherProgress progress(&m_pane.Frame());
    for (const qint32 itemNo : itemNos) {
        ItemEntry* entry = nullptr;
        for (qsizetype i = 0; i < g_ItemArray.GetSize() && !entry; ++i)
            if (g_ItemArray.GetAt(i)->Item.ItemNo == itemNo)
                entry = g_ItemArray.GetAt(i);
        if (!entry)
            continue;
        QString itemFolder = folder;
        if (!albumFolder && !g_DesktopManager.GetFolderDirByNo(entry->Item.FolderNo, &itemFolder, true))
            return;
        const Outcome outcome = RewriteItem(*entry, itemFolder, progress);
        progress.Close();
        if (outcome == Outcome::End)
            return;
        if (outcome == Outcome::Stop)
            break;
    }

    if (m_bWrongPassword)
        ShowMessage(QStringLiteral("パスワードが違っていて、暗号化が解除されないファイルがありました。"),
            QStringLiteral("暗号化の解除"), MB_OK);
    if (!m_bDecrypted)
        m_pane.Context().SetCurrentItem(m_pane.View().FirstSelectedIndex(), true);
}

CItemEncryption::Outcome CItemEncryption::RewriteItem(
    ItemEntry& entry, const QString& folder, IProgress& progress)
{
    const QString caption = m_bDecrypt ? QStringLiteral("暗号化の解除") : QStringLiteral("暗号化");
    ItemData& item = entry.Item;
    const QString name = ItemFileName(item);
    const QString path = folder + name;
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink()) {
        ShowMessage(QStringLiteral("ファイルが見つかりません。\n") + name, caption, MB_OK);
        return Outcome::Next;
    }
    if (!file.isFile())
        return Outcome::Next;
    if (IsWriteProtected(file)) {
        ShowMessage(QStringLiteral("ファイル ") + name
                + (m_bDecrypt ? QStringLiteral(" 書き込み禁止になっていますので、暗号化の解除ができません。")
                              : QStringLiteral(" 書き込み禁止になっていますので、暗号化できません。")),
            caption, MB_OK);
        return Outcome::Next;
    }
    const qint64 size = file.size();
    quint64 free = 0;
    if (GetDriveFreeSpace(path, &free) != 0)
        free = 0;
    if (free < quint64(size)) {
        ShowMessage(MountPointOf(path)
                + (m_bDecrypt
                        ? QStringLiteral(" ドライブの空き容量が十分でない為、暗号化解除処理を中止します。")
                        : QStringLiteral(" ドライブの空き容量が十分でない為、暗号化処理を中止します。")),
            m_bDecrypt ? QStringLiteral("暗号化解除") : QStringLiteral("暗号化"), MB_OK);
        return Outcome::Next;
    }

    const int state = GetEncryptState(path);
    if (!m_bDecrypt && state != 0)
        return Outcome::Next;
    if (m_bDecrypt) {
        if (state != 1)
            return Outcome::Next;
        if (CheckEncryptPassword(path, m_strPassword) != 0) {
            m_bWrongPassword = true;
            return Outcome::Next;
        }
    }

    const QString failed = (m_bDecrypt ? QStringLiteral("暗号化の解除に失敗しました。\n(%1)")
                                       : QStringLiteral("暗号化に失敗しました。\n(%1)"))
                               .arg(path);
    const QString parked = ParkingName(path);
    const QFile::Permissions permissions = file.permissions();
    if (MoveFileForce(path, parked) != 0) {
        ShowMessage(failed, caption, MB_OK);
        return Outcome::Next;
    }
    const int result = EncryptImageFile(parked, path, m_strPassword, m_bDecrypt, m_bForceProgress, &progress);
    if (result == 10) {
        RestoreParkedFile(path, parked);
        ShowMessage(m_bDecrypt ? QStringLiteral("暗号化の解除処理を中止しました。")
                               : QStringLiteral("暗号化処理を中止しました。"),
            m_bDecrypt ? QStringLiteral("暗号化の解除") : QStringLiteral("暗号化"), MB_OK);
        return Outcome::Stop;
    }
    if (result != 0) {
        RestoreParkedFile(path, parked);
        ShowMessage(failed, caption, MB_OK);
        return Outcome::Next;
    }
    // The kept first version goes the same way, or the item stays as it was.
    CFirstVersionCipher kept(item.ItemNo);
    if (kept.Apply(m_strPassword, m_bDecrypt) != 0) {
        RestoreParkedFile(path, parked);
        ShowMessage(failed, caption, MB_OK);
        return Outcome::Next;
    }

    // The row first: an item whose row still says the old state must keep its
    // old file.
    ItemData changed = item;
    if (m_bDecrypt) {
        changed.ExtFlag &= ~quint32(1);
        if (changed.ItemType == IT_ENCRYPTED_PICTURE)
            changed.ItemType = IT_PICTURE;
    } else {
        changed.ExtFlag |= 1;
        if (changed.ItemType == IT_PICTURE)
            changed.ItemType = IT_ENCRYPTED_PICTURE;
    }
    CdbDatabase& db = g_DesktopManager.m_db;
    if (!db.UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, changed)) {
        kept.Rollback();
        RestoreParkedFile(path, parked);
        ShowMessage(failed, caption, MB_OK);
        return Outcome::Next;
    }
    item = changed;
    kept.Finish();
    (void)DeleteFileForce(parked); // the new file and its row are complete
    (void)QFile::setPermissions(path, permissions); // the cipher's file keeps its mode otherwise

    const qint32 itemNo = item.ItemNo;
    if (!m_bDecrypt) {
        (void)db.DeleteThumbnail(itemNo); // an encrypted picture shows no thumbnail
        m_pane.View().entryChanged(itemNo);
        return Outcome::Next;
    }

    ThumbData thumb;
    thumb.ItemNo = itemNo;
    if (MakeItemThumbnail(1, &thumb, item, path, 0.0, false))
        g_DesktopManager.StoreThumbnail(&db, thumb);
    m_pane.View().entryChanged(itemNo);
    if (m_pane.Frame().Settings().m_bCalendarView) {
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        const ItemFilterData filter = m_pane.CalendarDayFilter();
        m_pane.RedisplayItems(node, 1, 1, false, -1, &filter);
    } else {
        g_DesktopManager.RefreshDataPane();
    }
    m_bDecrypted = true;
    return Outcome::Next;
}
