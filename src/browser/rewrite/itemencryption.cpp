#include "browser/rewrite/itemencryption.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/operations/itemcipher.h"
#include "browser/preview/previewpane.h"
#include "browser/rewrite/ciphersupport.h"
#include "pipeline/dialogs/dlgdecryptpassword.h"
#include "pipeline/dialogs/dlgencryptpassword.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"

CItemEncryption::CItemEncryption(CDataShowPane& pane, bool decrypt)
    : m_pane(pane)
    , m_bDecrypt(decrypt)
{
}

QString CItemEncryption::ParkingName(const QString& path)
{
    return ::ParkingName(path);
}

void CItemEncryption::Run()
{
    QString password;
    if (m_bDecrypt) {
        CDlgDecryptPassword dlg(&m_pane.View());
        if (dlg.DoModal() != IDOK)
            return;
        password = dlg.m_strPassword;
    } else {
        CDlgEncryptPassword dlg(&m_pane.View());
        if (dlg.DoModal() != IDOK)
            return;
        password = dlg.m_strPassword;
    }
    g_DesktopManager.ClearWorkDirs();

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_NONE || (node.Kind & 7) == 1)
        return;
    std::vector<ItemData> items;
    for (const int i : m_pane.SelectedIndices())
        if (const ItemEntry* entry = g_ItemArray.GetAt(i))
            items.push_back(entry->Item);
    m_pane.View().ReleasePreviewFile();

    CCipherProgress progress(m_pane.Frame().Window());
    itemops::CipherOptions options;
    options.password = password;
    options.decrypt = m_bDecrypt;
    options.forceProgress = items.size() > 1;
    options.progress = &progress;
    options.closeBar = [&progress] { progress.Close(); };
    const ItemChanges changes = itemops::CipherItems(CurrentAlbumAccess(true), items, options);
    for (const ItemMessage& m : changes.messages)
        ShowMessage(m.text, m.caption, m.flags);
    // The rewritten entries change in place (an encrypted picture shows its
    // icon, a decrypted one its new thumbnail); the preview, which let go of its
    // file, shows the first selected item again.
    ApplyItemChanges(g_ItemArray, changes);
    m_pane.Context().SetCurrentItem(m_pane.View().FirstSelectedIndex(), true);
}
