// Renaming an item in place: the edit opens on the item's cell or list row, and
// its end changes the title through the rename operation (the pane's
// RenameItem, which both views call).
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"
#include "store/services/movieplayer.h"

// The main menu's title change and F2 act on the focused item, the menus' on
// their item; the title edit keeps the focus it takes.
extern const ItemCommandRow kRenameCommand{
    {{cmd::Rename, ItemFrom::Focused}, {cmd::CellRename, ItemFrom::MenuItem},
        {cmd::ListRename, ItemFrom::MenuItem}, {cmd::ListRenameStack, ItemFrom::MenuItem}},
    itemcmd::RenameInPlace, CommandFocus::Keep};

namespace itemcmd {

void RenameInPlace(CDataShowPane& pane, int index)
{
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    if (!entry || !pane.Context().Items().GetAt(index))
        return;
    if (entry->ReadOnly) {
        ShowMessage(QStringLiteral("このメディアは書き込みできません。"), QStringLiteral("タイトルの変更"),
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The player lets go of a movie that is about to be renamed.
    if (CPreviewPane* preview = pane.Preview())
        preview->Movie().Close();
    if (pane.IsListViewActive())
        (void)pane.ListCtrl()->EditLabel(index);
    else if (pane.IsThumbnailViewActive())
        pane.ThumbWnd()->TitleEdit().Begin(index);
}

} // namespace itemcmd
