// Renaming an item in place: the edit opens on the item's cell or list row, and
// its end changes the title through the rename operation.
#include "browser/datapane/datashowpane.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/preview/previewpane.h"
#include "browser/rename/itemrename.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/movieplayer.h"

void CDataShowPane::RenameInPlace(int index)
{
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    if (!entry || !g_ItemArray.GetAt(index))
        return;
    if (entry->ReadOnly) {
        ShowMessage(QStringLiteral("このメディアは書き込みできません。"), QStringLiteral("タイトルの変更"),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The player lets go of a movie that is about to be renamed.
    if (CPreviewPane* preview = Preview())
        preview->Movie().Close();
    if (IsListViewActive())
        (void)m_listCtrl->EditLabel(index);
    else if (IsThumbnailViewActive())
        m_thumbWnd->TitleEdit().Begin(index);
}

void CDataShowPane::RenameFocused()
{
    const int index = GetFocusedIndex();
    if (index >= 0)
        RenameInPlace(index);
}

int CDataShowPane::RenameItem(int index, const QString& newText, const QString& oldText)
{
    // The entry takes the new name and every view follows; the preview reads
    // its item from the renamed file.
    return RenameItemTitle(Context(), index, newText, oldText, m_frame.Settings().KankyoShowExtMode != 0);
}

QString CDataShowPane::GetRenameMessage(int code, const QString& name)
{
    return ::GetRenameMessage(code, name);
}
