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

// Commands whose feature is not built yet: greyed wherever they appear. Each
// feature that lands takes its ids out of this list.
bool IsNotYetBuilt(int id);
const std::vector<int>& NotYetBuiltCommands();

// Commands that the main view answers itself (its panes' display and selection);
// the frame's own table has no entry for them.
bool IsMainViewCommand(int id);

// The caption a command uses for its boxes (its menu text without the mnemonic,
// shortcut and ellipsis), or an empty text for an unknown id.
QString CommandCaption(int id);
