#include "browser/datapane/itemcommand.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "shell/mainframe/commandids.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>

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

// The rows of the commands whose bodies live in files of their own.
extern const ItemCommandRow kDeleteCommand;
extern const ItemCommandRow kPropertiesCommand;
extern const ItemCommandRow kEditCommentCommand;
extern const ItemCommandRow kDuplicateCommand;
extern const ItemCommandRow kShootingDatesCommand;
extern const ItemCommandRow kRenameCommand;

namespace {

using enum ItemFrom;

// The commands still forwarded to the data pane below, one row each.
const ItemCommandRow kExportCommand{{{cmd::Export}, {cmd::CellExport}, {cmd::ListExport}}, itemcmd::Export};
const ItemCommandRow kCopyCommand{{{cmd::Copy}}, itemcmd::Copy};
const ItemCommandRow kPasteCommand{{{cmd::Paste}}, itemcmd::Paste};
const ItemCommandRow kEncryptCommand{
    {{cmd::Encrypt}, {cmd::CellEncrypt}, {cmd::ListEncrypt}}, itemcmd::Encrypt};
const ItemCommandRow kDecryptCommand{
    {{cmd::Decrypt}, {cmd::CellDecrypt}, {cmd::ListDecrypt}}, itemcmd::Decrypt};
const ItemCommandRow kRotateRightCommand{{{cmd::RotateRight}, {cmd::CellRotateRight}}, itemcmd::RotateRight};
const ItemCommandRow kRotate180Command{{{cmd::Rotate180}, {cmd::CellRotate180}}, itemcmd::Rotate180};
const ItemCommandRow kRotateLeftCommand{{{cmd::RotateLeft}, {cmd::CellRotateLeft}}, itemcmd::RotateLeft};
const ItemCommandRow kRefreshThumbnailsCommand{
    {{cmd::RefreshThumbnail, Focused}}, itemcmd::RefreshThumbnails};
const ItemCommandRow kSimilarSearchCommand{
    {{cmd::SimilarSearch, Focused}, {cmd::CellSimilarSearch, MenuItem}}, itemcmd::SearchSimilar};
const ItemCommandRow kWallpaperCommand{
    {{cmd::Wallpaper, Focused}, {cmd::CellWallpaper, MenuItem}}, itemcmd::MakeWallpaper};
const ItemCommandRow kStandbyImageCommand{{{cmd::StandbyImage, Focused}}, itemcmd::MakeStandbyImage};
const ItemCommandRow kIconCommand{{{cmd::IconMaker, Focused}}, itemcmd::MakeIcon};
const ItemCommandRow kHtmlAlbumCommand{{{cmd::MakeHtml}}, itemcmd::MakeHtmlAlbum};
// The commands only a list or cell menu carries.
const ItemCommandRow kGoToFolderCommand{{{cmd::CellGoToFolder, MenuItem}}, itemcmd::GoToFolder};
const ItemCommandRow kReorderPagesCommand{{{cmd::ListReorderPages, MenuItem}}, itemcmd::ReorderPages};
const ItemCommandRow kConvertFormatCommand{{{cmd::CellConvertFormat, MenuItem}}, itemcmd::ConvertFormat};
const ItemCommandRow kDebugDetailsCommand{{{cmd::CellDebugDetails, MenuItem}}, itemcmd::ShowDebugDetails};

} // namespace

const std::vector<const ItemCommandRow*>& ItemCommandRows()
{
    static const std::vector<const ItemCommandRow*> rows{&kDeleteCommand, &kExportCommand, &kCopyCommand,
        &kPasteCommand, &kPropertiesCommand, &kDuplicateCommand, &kEncryptCommand, &kDecryptCommand,
        &kRotateRightCommand, &kRotate180Command, &kRotateLeftCommand, &kRefreshThumbnailsCommand,
        &kShootingDatesCommand, &kSimilarSearchCommand, &kWallpaperCommand, &kStandbyImageCommand,
        &kIconCommand, &kHtmlAlbumCommand, &kRenameCommand, &kEditCommentCommand, &kGoToFolderCommand,
        &kReorderPagesCommand, &kConvertFormatCommand, &kDebugDetailsCommand};
    return rows;
}

const ItemCommandRow* ItemCommandRowOfId(int id, ItemFrom* from)
{
    for (const ItemCommandRow* row : ItemCommandRows())
        for (const ItemCommandId& named : row->ids)
            if (named.id == id) {
                if (from)
                    *from = named.from;
                return row;
            }
    return nullptr;
}

void QueueItemCommandAs(CDataShowPane& pane, const ItemCommandRow& row, int askedId)
{
    const auto named = std::find_if(
        row.ids.begin(), row.ids.end(), [askedId](const ItemCommandId& id) { return id.id == askedId; });
    if (named == row.ids.end())
        return;
    const ItemFrom from = named->from;
    int index = -1;
    if (from == ItemFrom::Focused)
        index = pane.GetFocusedIndex();
    else if (from == ItemFrom::MenuItem)
        index = pane.Context().MenuItemIndex();
    else if (from == ItemFrom::Shown)
        index = pane.Preview() ? pane.Preview()->GetCurrentItemIndex() : -1;
    if (from != ItemFrom::Selection && index < 0)
        return;
    QueueItemCommand(pane, row.run, index, row.focus);
}

CommandDef ItemCommandDef(const ItemCommandRow& row, CDataShowPane& pane, CommandRule rule)
{
    CommandDef def{.id = row.ids.front().id, .rule = std::move(rule)};
    for (size_t i = 1; i < row.ids.size(); ++i)
        def.aliases.push_back(row.ids[i].id);
    def.runAs = [&pane, &row](int askedId) { QueueItemCommandAs(pane, row, askedId); };
    return def;
}

ItemCommandFn ItemCommandOfId(int id, CommandFocus* focus)
{
    const ItemCommandRow* row = ItemCommandRowOfId(id);
    if (!row)
        return nullptr;
    if (focus)
        *focus = row->focus;
    return row->run;
}

bool QueueItemCommandOfId(CDataShowPane& pane, int id, int index)
{
    const ItemCommandRow* row = ItemCommandRowOfId(id);
    if (!row)
        return false;
    QueueItemCommand(pane, row->run, index, row->focus);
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
    else if (pane.IsListViewActive())
        // The list shows the browser's selection: clearing it clears the rows.
        pane.Context().ClearSelection();
}

void ShowAndSelect(CDataShowPane& pane, int index)
{
    pane.ShowItem(index, true);
}

} // namespace itemcmd
