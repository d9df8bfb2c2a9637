#pragma once
// The browser's menu bar (menu 128) as data: its pop-ups, their items and the
// texts the program shows. The frame builds QMenus from it and keeps one action
// per command id.
#include <QString>
#include <vector>

struct MenuItemDef {
    int id = 0; // 0 = separator
    QString text;
    std::vector<MenuItemDef> children; // a sub-menu when not empty
};

// The six pop-ups of menu 128, in order: File, Edit, View, Tools, Favourites, Help.
const std::vector<MenuItemDef>& BrowserMenu();

// The menus of viewer mode by their ids: 137 viewing (File, Edit, View, Help:
// the help menu is the fourth), 263 image editing, 265 the standby-image
// maker, 266 the icon maker; 128 is the browser's; an unknown id gives none.
const std::vector<MenuItemDef>& MenuResource(int id);

// Commands whose feature is not built yet: greyed wherever they appear. Each
// feature that lands takes its ids out of this list.
bool IsNotYetBuilt(int id);
const std::vector<int>& NotYetBuiltCommands();

// Commands of viewer mode (its menus, bars and accelerators): greyed wherever
// they appear while the browser is shown.
bool IsViewerCommand(int id);

// Commands that the main view answers itself (its panes' display and selection);
// the frame's own table has no entry for them.
bool IsMainViewCommand(int id);

// The caption a command uses for its boxes (its menu text without the mnemonic,
// shortcut and ellipsis), or an empty text for an unknown id.
QString CommandCaption(int id);
