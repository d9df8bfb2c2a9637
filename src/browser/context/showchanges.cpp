#include "browser/context/showchanges.h"

#include "browser/context/browsercontext.h"
#include "store/records/itemptrarray.h"

void ShowItemChanges(CBrowserContext& context, const ItemChanges& changes)
{
    ApplyItemChanges(context.Items(), changes);
}
