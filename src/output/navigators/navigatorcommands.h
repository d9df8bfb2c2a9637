#pragma once
// The navigators' commands in the program's command registry: the input (35000),
// output (35002) and usage (33026) navigators of the navigation bar. The rows
// live as long as the main view that owns them.
class IBrowserFrame;
class IItemBrowser;

void RegisterNavigatorCommands(IBrowserFrame& frame, IItemBrowser& browser);
