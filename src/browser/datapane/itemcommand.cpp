#include "browser/datapane/itemcommand.h"

#include "browser/datapane/datashowpane.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "shell/mainframe/commandids.h"

#include <QApplication>
#include <QPointer>

void QueueItemCommand(CDataShowPane& pane, ItemCommandFn run, int index, CommandFocus focus)
{
    if (!run)
        return;
    QMetaObject::invokeMethod(
        &pane,
        [&pane, run, index, focus] {
            const QPointer<QWidget> had = QApplication::focusWidget();
            run(pane, index);
            if (focus == CommandFocus::Restore && had)
                had->setFocus();
        },
        Qt::QueuedConnection);
}

namespace {

// The views' menu entries that run an item command: the list view's and the
// thumbnail cell's own ids, and the main menu's where a view's menu shows them.
struct IdCommand {
    int id;
    ItemCommandFn run;
    CommandFocus focus = CommandFocus::Restore;
};
// The title edit in place keeps the focus it takes.
const IdCommand kIdCommands[]{{cmd::ListDelete, itemcmd::Delete}, {cmd::CellDelete, itemcmd::Delete},
    {cmd::Copy, itemcmd::Copy}, {cmd::Paste, itemcmd::Paste}, {cmd::ListExport, itemcmd::Export},
    {cmd::CellExport, itemcmd::Export}, {cmd::ListDuplicateAllPages, itemcmd::DuplicateAllPages},
    {cmd::ListDuplicate, itemcmd::Duplicate}, {cmd::CellDuplicate, itemcmd::Duplicate},
    {cmd::ListEncrypt, itemcmd::Encrypt}, {cmd::CellEncrypt, itemcmd::Encrypt},
    {cmd::ListDecrypt, itemcmd::Decrypt}, {cmd::CellDecrypt, itemcmd::Decrypt},
    {cmd::ListProperties, itemcmd::Properties}, {cmd::CellProperties, itemcmd::Properties},
    {cmd::CellEditComment, itemcmd::EditComment}, {cmd::ListReorderPages, itemcmd::ReorderPages},
    {cmd::ListRenameStack, itemcmd::RenameInPlace, CommandFocus::Keep},
    {cmd::ListRename, itemcmd::RenameInPlace, CommandFocus::Keep},
    {cmd::CellRename, itemcmd::RenameInPlace, CommandFocus::Keep}, {cmd::CellGoToFolder, itemcmd::GoToFolder},
    {cmd::CellRotateLeft, itemcmd::RotateLeft}, {cmd::CellRotate180, itemcmd::Rotate180},
    {cmd::CellRotateRight, itemcmd::RotateRight}, {cmd::RefreshThumbnail, itemcmd::RefreshThumbnails},
    {cmd::CellSimilarSearch, itemcmd::SearchSimilar}, {cmd::CellWallpaper, itemcmd::MakeWallpaper},
    {cmd::CellConvertFormat, itemcmd::ConvertFormat}, {cmd::CellDebugDetails, itemcmd::ShowDebugDetails}};

} // namespace

ItemCommandFn ItemCommandOfId(int id, CommandFocus* focus)
{
    for (const IdCommand& c : kIdCommands)
        if (c.id == id) {
            if (focus)
                *focus = c.focus;
            return c.run;
        }
    return nullptr;
}

bool QueueItemCommandOfId(CDataShowPane& pane, int id, int index)
{
    CommandFocus focus = CommandFocus::Restore;
    ItemCommandFn run = ItemCommandOfId(id, &focus);
    if (!run)
        return false;
    QueueItemCommand(pane, run, index, focus);
    return true;
}

namespace itemcmd {

void Export(CDataShowPane& pane, int)
{
    // The menus' export always takes the selection.
    pane.ExportItems(-1);
}

void Copy(CDataShowPane& pane, int)
{
    (void)pane.CopyItemsToDataSource(nullptr);
}

void Paste(CDataShowPane& pane, int)
{
    pane.PasteItems();
}

void Properties(CDataShowPane& pane, int index)
{
    pane.ShowProperties(index);
}

void EditComment(CDataShowPane& pane, int index)
{
    pane.EditComment(index);
}

void Duplicate(CDataShowPane& pane, int)
{
    pane.DuplicateSelection();
}

void DuplicateAllPages(CDataShowPane& pane, int)
{
    pane.DuplicateSelection();
}

void Encrypt(CDataShowPane& pane, int)
{
    pane.EncryptItems(false);
}

void Decrypt(CDataShowPane& pane, int)
{
    pane.EncryptItems(true);
}

void RotateLeft(CDataShowPane& pane, int)
{
    pane.RotateSelection(270, -1);
}

void Rotate180(CDataShowPane& pane, int)
{
    pane.RotateSelection(180, -1);
}

void RotateRight(CDataShowPane& pane, int)
{
    pane.RotateSelection(90, -1);
}

void RefreshThumbnails(CDataShowPane& pane, int)
{
    pane.Saved().SaveSelection();
    pane.RefreshThumbnails();
    pane.Saved().RestoreSelection();
}

void SetShootingDates(CDataShowPane& pane, int)
{
    pane.SetShootingDates();
}

void SearchSimilar(CDataShowPane& pane, int index)
{
    pane.SearchSimilarItems(index);
}

void MakeWallpaper(CDataShowPane& pane, int index)
{
    pane.MakeWallpaper(index);
}

void MakeStandbyImage(CDataShowPane& pane, int index)
{
    pane.MakeStandbyImage(index);
}

void MakeIcon(CDataShowPane& pane, int index)
{
    pane.MakeIcon(index);
}

void MakeHtmlAlbum(CDataShowPane& pane, int)
{
    pane.StartHtmlAlbum();
}

void TransferToWord(CDataShowPane& pane, int)
{
    pane.TransferToWord();
}

void RenameInPlace(CDataShowPane& pane, int index)
{
    pane.RenameInPlace(index);
}

void GoToFolder(CDataShowPane& pane, int index)
{
    pane.GoToItemFolder(index);
}

void ConvertFormat(CDataShowPane& pane, int index)
{
    pane.ConvertFormat(index);
}

void ShowDebugDetails(CDataShowPane& pane, int index)
{
    pane.ShowDebugDetails(index);
}

void ReorderPages(CDataShowPane& pane, int index)
{
    pane.ReorderPages(index);
}

void SelectAll(CDataShowPane& pane, int)
{
    if (pane.IsThumbnailViewActive())
        pane.ThumbWnd()->Input().SelectAll();
    else if (pane.IsListViewActive())
        pane.ListCtrl()->SelectAll();
}

void SelectNone(CDataShowPane& pane, int)
{
    if (pane.IsThumbnailViewActive())
        pane.ThumbWnd()->Input().SelectNone();
}

void ShowAndSelect(CDataShowPane& pane, int index)
{
    pane.ShowItem(index, true);
}

} // namespace itemcmd
