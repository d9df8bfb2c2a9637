#pragma once
// Brings the items the data pane shows in line with what an item operation of
// this library changed: removed items leave the pane, new items of the shown
// folder join it, changed items are repainted. Nothing is reloaded.
#include "correction/save/itemchanges.h"

void ApplyToShownItems(const ItemNoChanges& changes);
