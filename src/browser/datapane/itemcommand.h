#pragma once
// How the menus, bars and keys run an item command of the data pane: a named
// function over the pane and the index it names (the focused or shown item;
// commands over the selection leave it aside). The command reads the context,
// calls its operation and hands the operation's ItemChanges back to the context;
// the views follow the list.
//
// A command runs from the event loop, not inside the menu or key handler that
// started it: the command may remove the very cell whose menu or key started
// it, and its dialogs must not open while that menu is still closing. The focus
// goes back to the window that had it, unless the command moves it on purpose
// (the title edit in place).
#include "shell/commands/commandregistry.h"

#include <vector>

class CDataShowPane;
class ICopyProgress;
struct ItemChanges;

using ItemCommandFn = void (*)(CDataShowPane& pane, int index);

enum class CommandFocus { Restore, Keep };

void QueueItemCommand(
    CDataShowPane& pane, ItemCommandFn run, int index, CommandFocus focus = CommandFocus::Restore);

// Where a command that acts on one item takes it when a menu or key asks for
// it: it acts on the selection, on the focused item, on the item the list or
// cell menu was opened for (the context's menu item), or on the item the
// preview shows.
enum class ItemFrom { Selection, Focused, MenuItem, Shown };

struct ItemCommandId {
    int id;
    ItemFrom from = ItemFrom::Selection;
};

// An item command: one row for every id that names it. The first id is the
// one the main menu and the bars carry and the registry's row is known by; the
// others are the list and cell menus' ids for the same command, aliases of that
// row. A new command is a row in a file of its own (its ids, what it runs, its
// enabling and its picture), one line in the list of rows (itemcommand.cpp),
// its ids and its menu entries.
struct ItemCommandRow {
    std::vector<ItemCommandId> ids;
    ItemCommandFn run;
    CommandFocus focus = CommandFocus::Restore;
    // The row's enabling over the pane and the browser's selection (greyed in
    // viewer mode, as every item command); null for the commands whose rules
    // the main menu's table keeps.
    bool (*enabled)(const CDataShowPane& pane) = nullptr;
    // A freedesktop icon-theme name for the bars, or null.
    const char* icon = nullptr;
};

// Every item command's row.
const std::vector<const ItemCommandRow*>& ItemCommandRows();
// The row an id names, and where that id takes its item from; null for none.
const ItemCommandRow* ItemCommandRowOfId(int id, ItemFrom* from = nullptr);
// Runs the row as the id asks, from the event loop: on the item the id takes,
// or on the selection; nothing when the id takes one item and there is none.
void QueueItemCommandAs(CDataShowPane& pane, const ItemCommandRow& row, int askedId);
// The registry's row of an item command: its first id, the others as aliases,
// enabled by the rule, running on the pane as the asking id says.
CommandDef ItemCommandDef(const ItemCommandRow& row, CDataShowPane& pane, CommandRule rule);
// The same, enabled by the row's own rule.
CommandDef ItemCommandDef(const ItemCommandRow& row, CDataShowPane& pane);
// Registers the rows that carry their own rule, while the owner lives.
void RegisterItemCommands(
    QObject* owner, const std::vector<const ItemCommandRow*>& rows, CDataShowPane& pane);

// The item command that a view's menu entry names by its command id (the list
// view's menus, the thumbnail cell's menus), with the focus it leaves; null for
// an id that names none.
ItemCommandFn ItemCommandOfId(int id, CommandFocus* focus = nullptr);
// Queues the item command of that id on the index (-1: the selection); false
// when the id names no item command.
bool QueueItemCommandOfId(CDataShowPane& pane, int id, int index);

// The commands the menus and keys name, each a function of this kind.
namespace itemcmd {
// The selected items, after the checks the keys need (nothing selected, a
// read-only album); DeleteItems trashes the items' files (a stack's pages'
// files and ".txt" companions too) and deletes the rows of every item whose
// files went.
void Delete(CDataShowPane& pane, int);
void DeleteItems(CDataShowPane& pane, const std::vector<int>& indices);
void Export(CDataShowPane& pane, int);
void Copy(CDataShowPane& pane, int);
void Paste(CDataShowPane& pane, int);
void Properties(CDataShowPane& pane, int index);
void EditComment(CDataShowPane& pane, int index);
void Duplicate(CDataShowPane& pane, int);
void DuplicateAllPages(CDataShowPane& pane, int);
// A stack's shown page as a single item.
void DuplicatePage(CDataShowPane& pane, int index);
// One copy of the entry in its folder ("のコピー", "のコピーその2" ...): true
// when a batch should stop (refused, cancelled or failed). onePage copies a
// stack's shown page as a single item. A batch collects the copies' entries in
// pending and hands them to the context once; without pending the copy's entry
// joins the shown list at once.
bool DuplicateEntry(CDataShowPane& pane, ICopyProgress* dlg, int index, bool onePage, ItemChanges* pending);
void Encrypt(CDataShowPane& pane, int);
void Decrypt(CDataShowPane& pane, int);
// Encrypts (decrypt false) or decrypts the selected pictures.
void EncryptItems(CDataShowPane& pane, bool decrypt);
void RotateLeft(CDataShowPane& pane, int index);
void Rotate180(CDataShowPane& pane, int index);
void RotateRight(CDataShowPane& pane, int index);
// Turns the selected pictures and videos (index -1) or that item clockwise by
// 90, 180 or 270 degrees.
void RotateItems(CDataShowPane& pane, int angle, int index);
// Exports the selected items (index -1) or that item as files.
void ExportItems(CDataShowPane& pane, int index);
// Remakes the thumbnails of the selected items.
void RefreshThumbnails(CDataShowPane& pane, int);
// The favourite marks, one shooting date and numbered titles of the selected
// items.
void RegisterFavorites(CDataShowPane& pane, int);
void SetShootingDates(CDataShowPane& pane, int);
void ChangeTitlesBatch(CDataShowPane& pane, int);
void SearchSimilar(CDataShowPane& pane, int index);
void MakeWallpaper(CDataShowPane& pane, int index);
void MakeStandbyImage(CDataShowPane& pane, int index);
void MakeIcon(CDataShowPane& pane, int index);
void MakeHtmlAlbum(CDataShowPane& pane, int);
void TransferToWord(CDataShowPane& pane, int);
// Opens the title edit on the item's cell or row; a read-only album is said
// to be so.
void RenameInPlace(CDataShowPane& pane, int index);
void GoToFolder(CDataShowPane& pane, int index);
// Converts the item's picture file into another format in place.
void ConvertFormat(CDataShowPane& pane, int index);
// The item's numbers, for support.
void ShowDebugDetails(CDataShowPane& pane, int index);
void ReorderPages(CDataShowPane& pane, int index);
void SelectAll(CDataShowPane& pane, int);
void SelectNone(CDataShowPane& pane, int);
void ShowAndSelect(CDataShowPane& pane, int index);
} // namespace itemcmd
