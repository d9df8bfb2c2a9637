// The preview pane's context menu: what can be done with the item it shows.
#include "browser/preview/previewhost.h"
#include "browser/preview/previewpane.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"

#include <QMenu>
#include <algorithm>

namespace {

struct MenuEntry {
    int id;
    const char* text;
    // Edits the item's file: greyed where the album cannot be written.
    bool writes;
    // One of the turns, which share a sub-menu.
    bool turn = false;
};

const char* const kTurnsText = "このアイテムを回転(&T)";

constexpr MenuEntry kEntries[]{
    {cmd::PreviewEdit, "このアイテムを編集(&E)", true},
    {cmd::PreviewCorrection, "このアイテムを修整(&H)", true},
    {0, nullptr, false},
    {cmd::PreviewRotateLeft, "左９０度(&L)", true, true},
    {cmd::PreviewRotateRight, "右９０度(&R)", true, true},
    {cmd::PreviewRotate180, "１８０度(&C)", true, true},
    {0, nullptr, false},
    {cmd::PreviewExport, "このアイテムをエクスポート(&X)...", false},
    {cmd::PreviewComment, "このアイテムのコメントを編集(&L)\tF4", false},
    {cmd::PreviewProperties, "このアイテムのプロパティ(&P)\tF5", false},
};

// Whether the item's file may be changed from here: not for an empty or a root
// node, nor for a removable album without a writable registration.
bool NodeAllowsEdits()
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == 0 || (node.Kind & 7) == 1)
        return false;
    if ((node.Kind & 0x70) == 0x40) {
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
        return entry && !entry->ReadOnly;
    }
    return true;
}

} // namespace

std::unique_ptr<QMenu> CPreviewPane::BuildContextMenu()
{
    return BuildItemMenu(GetCurrentItemIndex(), true);
}

std::unique_ptr<QMenu> CPreviewPane::BuildItemMenu(int index, bool editable)
{
    if (index < 0)
        return nullptr;
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return nullptr;
    // The item is held by its number while the menu is open: the list may
    // change under it (a folder check, a file handed over by a second start),
    // and the position would then name another item.
    const qint32 itemNo = entry->Item.ItemNo;
    const bool edits = NodeAllowsEdits();
    auto menu = std::make_unique<QMenu>(this);
    QMenu* turns = nullptr;
    for (const MenuEntry& e : kEntries) {
        if (!e.text) {
            menu->addSeparator();
            continue;
        }
        if (e.turn && !turns)
            turns = menu->addMenu(QString::fromUtf8(kTurnsText));
        QAction* a = (e.turn ? turns : menu.get())->addAction(QString::fromUtf8(e.text));
        a->setData(e.id);
        a->setEnabled((edits || !e.writes) && (editable || e.id != cmd::PreviewEdit)
            && m_host.CanRunPreviewCommand(e.id));
        const int id = e.id;
        // The menu acts on the item it was opened for, even if another is shown
        // by then, and on none once that item has gone.
        connect(a, &QAction::triggered, this, [this, id, itemNo] {
            if (const int at = g_ItemArray.IndexOfItemNo(itemNo); at >= 0)
                m_host.RunPreviewCommand(id, at);
        });
    }
    // A sub-menu none of whose turns can run is greyed as they are.
    if (turns) {
        const QList<QAction*> items = turns->actions();
        turns->menuAction()->setEnabled(
            std::any_of(items.begin(), items.end(), [](const QAction* a) { return a->isEnabled(); }));
    }
    return menu;
}
