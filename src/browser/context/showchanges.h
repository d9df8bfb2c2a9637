#pragma once
// An item operation's result reaching every view: the shown list takes the
// changes (the thumbnail and list views follow the list), and when the edit
// touched the current item, its row or its picture, the current item is chosen
// again with its file read again, so that the preview and the status bar show
// what the item is now.
#include "browser/operations/itemchanges.h"

class CBrowserContext;

void ShowItemChanges(CBrowserContext& context, const ItemChanges& changes);
