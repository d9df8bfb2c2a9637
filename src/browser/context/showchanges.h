#pragma once
// An item operation's result reaching every view: the shown list takes the
// changes, and the views follow the list (the thumbnail and list views, and the
// preview and the status bar for the current item, its row or its picture).
#include "browser/context/browsercontext.h"
#include "browser/operations/itemchanges.h"

void ShowItemChanges(
    CBrowserContext& context, const ItemChanges& changes, CurrentAfter after = CurrentAfter::Follow);

// The changes a run of saves noted by item number (see SettleRunChanges),
// settled against the album as it is now, reaching every view.
// With nothing noted the list is left alone, but the current item is still
// treated as `after` says (a command closed the video it showed).
void ShowRunChanges(
    CBrowserContext& context, const ItemChanges& run, CurrentAfter after = CurrentAfter::Follow);
