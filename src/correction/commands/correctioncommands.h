#pragma once
// The correction library's commands in the program's command registry. The
// rows live as long as the main view that owns them: the menus, bars and item
// menus that carry these ids run them from then on.
class IBrowserFrame;
class IItemBrowser;

void RegisterCorrectionCommands(IBrowserFrame& frame, IItemBrowser& browser);
