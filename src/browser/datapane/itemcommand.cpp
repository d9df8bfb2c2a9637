#include "browser/datapane/itemcommand.h"

#include "browser/datapane/datashowpane.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/thumbpane/datathumbwnd.h"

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
    pane.SaveSelection();
    pane.RefreshThumbnails();
    pane.RestoreSelection();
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
