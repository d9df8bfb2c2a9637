#include "browser/context/showchanges.h"

#include "browser/context/browsercontext.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

void ShowItemChanges(CBrowserContext& context, const ItemChanges& changes)
{
    context.Apply(changes);
}

void ShowRunChanges(CBrowserContext& context, const ItemChanges& run)
{
    if (run.IsEmpty())
        return;
    context.Apply(SettleRunChanges(g_DesktopManager.m_db, context.Items(), run));
}
