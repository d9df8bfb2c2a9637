#include "browser/datapane/itemcommand.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datapanehost.h"
#include "browser/datapane/datashowpane.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "shell/mainframe/commandids.h"
#include "store/records/itemptrarray.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>

void QueueItemCommand(CDataShowPane& pane, ItemCommandFn run, int index, CommandFocus focus)
{
    if (!run)
        return;
    // The item is held by its number until the command runs: the list may
    // change meanwhile (a folder check, a file handed over by a second start),
    // and its position would then name another item. An item gone by then is
    // left alone. A command over the selection or the folder gets the index
    // it was given.
    const ItemEntry* entry = index >= 0 ? pane.Context().Items().GetAt(index) : nullptr;
    const qint32 itemNo = entry ? entry->Item.ItemNo : 0;
    QMetaObject::invokeMethod(
        &pane,
        [&pane, run, index, itemNo, focus] {
            const int at = itemNo != 0 ? pane.Context().Items().IndexOfItemNo(itemNo) : index;
            if (at < 0 && itemNo != 0)
                return;
            const QPointer<QWidget> had = QApplication::focusWidget();
            run(pane, at);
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
extern const ItemCommandRow kExportCommand;
extern const ItemCommandRow kEncryptCommand;
extern const ItemCommandRow kDecryptCommand;
extern const ItemCommandRow kRotateRightCommand;
extern const ItemCommandRow kRotate180Command;
extern const ItemCommandRow kRotateLeftCommand;
extern const ItemCommandRow kRefreshThumbnailsCommand;
extern const ItemCommandRow kConvertFormatCommand;
extern const ItemCommandRow kDebugDetailsCommand;

namespace {

using enum ItemFrom;

// The commands still forwarded to the data pane below, one row each.
const ItemCommandRow kCopyCommand{{{cmd::Copy}}, itemcmd::Copy};
const ItemCommandRow kPasteCommand{{{cmd::Paste}}, itemcmd::Paste};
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

CommandDef ItemCommandDef(const ItemCommandRow& row, CDataShowPane& pane)
{
    CommandDef def = ItemCommandDef(row, pane, [&pane, &row](CCmdUI& ui) {
        ui.Enable(!pane.Host().IsViewerMode() && row.enabled && row.enabled(pane));
    });
    def.icon = row.icon;
    return def;
}

void RegisterItemCommands(QObject* owner, const std::vector<const ItemCommandRow*>& rows, CDataShowPane& pane)
{
    std::vector<CommandDef> defs;
    for (const ItemCommandRow* row : rows)
        if (row && row->enabled && !row->ids.empty())
            defs.push_back(ItemCommandDef(*row, pane));
    Commands().Register(owner, defs);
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
    ItemFrom from = ItemFrom::Selection;
    const ItemCommandRow* row = ItemCommandRowOfId(id, &from);
    if (!row)
        return false;
    // An id of the selection leaves the menu's own item aside.
    QueueItemCommand(pane, row->run, from == ItemFrom::Selection ? -1 : index, row->focus);
    return true;
}

namespace itemcmd {

void Copy(CDataShowPane& pane, int)
{
    (void)pane.CopyItemsToDataSource(nullptr);
}

void Paste(CDataShowPane& pane, int)
{
    pane.PasteItems();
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

void ReorderPages(CDataShowPane& pane, int index)
{
    pane.ReorderPages(index);
}

void SelectAll(CDataShowPane& pane, int)
{
    // A big folder still being listed is listed whole first: the status bar
    // already counts every item, and a delete or an export right after must
    // act on all of them.
    pane.ListRestNow();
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
