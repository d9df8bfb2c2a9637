#pragma once
// The thumbnail view's context menus and the commands they run: the
// background's menu (sorts, selection, paste, display modes), a cell's menu of
// item commands with its enabling, the debug menu of a cell, and the sorts the
// main menu hands the view. The view owns it; the commands are rows of the
// command registry, registered once for the view.
#include "shell/commands/commandregistry.h"

#include <QPoint>
#include <functional>
#include <memory>

class CDataThumbWnd;
class IThumbPaneHost;
class QMenu;

class CThumbMenus
{
public:
    CThumbMenus(CDataThumbWnd& view, IThumbPaneHost& pane);

    // The rows of the view's own commands in the command registry.
    void RegisterCommands();
    // The sorts of the background menu and the main menu.
    void OnCommand(int id);
    // The background menu, with its entries set; null when none opens. The
    // caller runs it.
    std::unique_ptr<QMenu> BuildPaneMenu();
    // The single-item menu of cell `index`; the target index is written.
    std::unique_ptr<QMenu> BuildCellMenu(int index, int* target);
    // The menus the mouse opens at a global point: the background's, a
    // cell's (the cell selected and shown first), the debug one of a cell.
    void ShowPaneMenu(const QPoint& globalPoint);
    void ShowCellMenu(int index, const QPoint& globalPoint);
    void ShowDebugMenu(int index, const QPoint& globalPoint);
    // Runs a menu at a global point (tests replace it to look at the menu).
    std::function<void(QMenu&, const QPoint&)> m_runMenu;

private:
    // What the background menu's enabling reads.
    struct PaneMenuState {
        bool nodeSet = false, readOnly = false, search = false, rootOrNone = false, albumFolder = false;
        int searchKind = 0, sortId = 0, mode = 0, cells = 0, selected = 0, pictures = 0, picture = -1;
    };
    PaneMenuState PaneMenuNow() const;
    // How many of the selected items are pictures (encrypted ones too), and the
    // index of the last of them (-1 for none).
    int SelectedPictures(int* last) const;
    // The cell menu's enabling of one of its commands.
    CommandRule CellRule(int id);
    void ReloadForSort(bool withCalendarFilter);

    CDataThumbWnd& m_view;
    IThumbPaneHost& m_pane;
};
