/*
 * Asks for a password, reads the chosen rows again and hands them to the cipher operation with a
 * progress bar. The changes go back to the caller unapplied; an empty optional means that the
 * operation was not started.
 */
#include "browser/rewrite/itemencryption.h"

#include "browser/operations/itemcipher.h"
#include "browser/rewrite/ciphersupport.h"
#include "pipeline/dialogs/dlgdecryptpassword.h"
#include "pipeline/dialogs/dlgencryptpassword.h"
#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"

CItemEncryption::CItemEncryption(QWidget* dialogParent, QWidget* progressParent, bool decrypt)
    : m_dialogParent(dialogParent)
    , m_progressParent(progressParent)
    , m_bDecrypt(decrypt)
{
}

QString CItemEncryption::ParkingName(const QString& path)
{
    // The leading :: is needed: without it the name would find this member and call itself without
    // end.
    return ::ParkingName(path);
}

std::optional<ItemChanges> CItemEncryption::Run(
    const std::vector<qint32>& itemNos, const std::function<void()>& releaseFiles)
{
    QString password;
    if (m_bDecrypt) {
        CDlgDecryptPassword dlg(m_dialogParent);
        if (dlg.DoModal() != IDOK)
            return std::nullopt;
        password = dlg.m_strPassword;
    } else {
        CDlgEncryptPassword dlg(m_dialogParent);
        if (dlg.DoModal() != IDOK)
            return std::nullopt;
        password = dlg.m_strPassword;
    }
    g_DesktopManager.ClearWorkDirs();

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // The selection is read after the dialog, so it is the folder shown now that counts.
    if (node.Kind == NK_NONE || (node.Kind & 7) == 1)
        return std::nullopt;
    const AlbumAccess album = CurrentAlbumAccess(true);
    std::vector<ItemData> items;
    // Rows that can no longer be read are left out without a message.
    for (const qint32 itemNo : itemNos) {
        ItemData item;
        item.ItemNo = itemNo;
        if (album.db.GetItem(item))
            items.push_back(item);
    }
    // Must come before the cipher starts, since it rewrites the files that may still be held open.
    if (releaseFiles)
        releaseFiles();

    // Declared before the options, which keep a pointer and a reference to it.
    CCipherProgress progress(m_progressParent);
    itemops::CipherOptions options;
    options.password = password;
    options.decrypt = m_bDecrypt;
    // With two items or more the bar is asked for whatever their size; for a single item the
    // operation decides.
    options.forceProgress = items.size() > 1;
    options.progress = &progress;
    options.closeBar = [&progress] { progress.Close(); };
    ItemChanges changes = itemops::CipherItems(album, items, options);
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    return changes;
}
