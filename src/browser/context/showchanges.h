#pragma once
// An item operation's result reaching every view: the shown list takes the
// changes, and the views follow the list (the thumbnail and list views, and the
// preview and the status bar for the current item, its row or its picture).
#include "browser/operations/itemchanges.h"

class CBrowserContext;

void ShowItemChanges(CBrowserContext& context, const ItemChanges& changes);

// The changes a run of saves noted by item number (see SettleRunChanges),
// settled against the album as it is now, reaching every view.
void ShowRunChanges(CBrowserContext& context, const ItemChanges& run);
