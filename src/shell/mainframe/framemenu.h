#pragma once
// The frame's menu bar: the menu of the mode in force (128 the browser's; 137,
// 263, 265 and 266 the viewer's) made from the menu table, its items taken
// from the command registry. The Tools menu's launcher entries and the
// viewer's undo or redo at the top of its Edit menu are made as the menu
// opens. The frame owns it and loads the menus the modes ask for.
#include <map>
#include <vector>

class CMainFrame;
class QAction;
class QMenu;
struct MenuItemDef;

class CFrameMenu
{
public:
    explicit CFrameMenu(CMainFrame& frame);

    // Puts the skinned menu bar on the frame with the browser's menu.
    void CreateMenu();
    // Makes the menu of that id the menu bar (the one in force stays as it is).
    void LoadMenu(int id);
    int CurrentMenu() const { return m_nMenuId; }
    // The menu bar's item of a command; null when the menu has none.
    QAction* MenuAction(int id) const;
    // The Tools menu of the browser's menu bar (none in the viewer's).
    QMenu* ToolsMenu() const { return m_toolsMenu; }
    // The viewer's Edit menu opens with undo or redo at its top, as the viewer
    // offers it.
    void RebuildUndoItem(QMenu* edit);

private:
    void populateMenu(QMenu* menu, const std::vector<MenuItemDef>& items);

    CMainFrame& m_frame;
    std::map<int, QAction*> m_menuActions;
    QMenu* m_toolsMenu = nullptr;
    QMenu* m_editMenu = nullptr; // a viewer menu's second pop-up
    int m_nMenuId = 0;
};
