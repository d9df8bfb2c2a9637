// Opening an item from the data pane: pictures, encrypted pictures and videos go
// to the viewer; a double-clicked video plays in the preview pane.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/preview/previewpane.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/dialogs/dlgdecryptpassword.h"
#include "platform/ui/dialogbase.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/services/movieplayer.h"

namespace {

// The password lives only as long as the opening: its characters are
// overwritten before the text goes.
void Wipe(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}

} // namespace

void CDataShowPane::OpenItemWithPassword(int index)
{
    // One visit at a time: the open viewer keeps its kind.
    if (m_host.IsViewerMode())
        return;
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    // Whatever does not open leaves the frame's viewer kind at 0, so that the
    // next opening that sets none is not taken as an editor's or a maker's.
    if (!entry) {
        m_frame.SetViewerMode(0);
        return;
    }
    const ItemData item = entry->Item;
    QString folder;
    if (!g_DesktopManager.GetFolderDirByNo(item.FolderNo, &folder, true)) {
        m_frame.SetViewerMode(0);
        return;
    }
    const QString path = ItemFilePath(folder, item);
    QString password;
    if ((item.ExtFlag & 0x1) && GetEncryptState(path) == 1) {
        CDlgDecryptPassword dlg(this);
        const int answer = dlg.DoModal();
        password = dlg.m_strPassword;
        Wipe(dlg.m_strPassword);
        if (answer != IDOK) {
            Wipe(password);
            m_frame.SetViewerMode(0);
            return;
        }
        if (CheckEncryptPassword(path, password) != 0) {
            Wipe(password);
            ShowMessage(QStringLiteral("パスワードが間違っています。"));
            m_frame.SetViewerMode(0);
            return;
        }
    }
    if (m_frame.ViewerMode() != 0 && item.ItemType == IT_VIDEO) {
        m_frame.SetViewerMode(0);
        return;
    }
    bool opened = false;
    if (item.ItemType == IT_PICTURE || item.ItemType == IT_VIDEO || item.ItemType == IT_ENCRYPTED_PICTURE)
        opened = m_host.EnterViewerMode(index, password);
    Wipe(password);
    if (!opened)
        m_frame.SetViewerMode(0);
}

void CDataShowPane::PlayVideoInPreview(int index)
{
    CPreviewPane* preview = Preview();
    if (!preview || !g_ItemArray.GetAt(index))
        return;
    // The pane shows the video first when the double click came before its timer.
    if (preview->GetCurrentItemIndex() != index)
        Context().SetCurrentItem(index);
    preview->Movie().Play();
}
