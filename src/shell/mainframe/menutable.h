#pragma once
// The browser's menu bar (menu 128) as data: its pop-ups, their items and the
// texts the program shows. The frame builds its menus from it, each item one of
// the command registry's items of its id.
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

// The caption a command uses for its boxes (its menu text without the mnemonic,
// shortcut and ellipsis), or an empty text for an unknown id.
QString CommandCaption(int id);
