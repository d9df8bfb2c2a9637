/*
 * Hands an operation's result to the context's Apply, a run's changes being settled first.
 */
#include "browser/context/showchanges.h"

#include "browser/context/browsercontext.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

void ShowItemChanges(CBrowserContext& context, const ItemChanges& changes, CurrentAfter after)
{
    context.Apply(changes, after);
}

void ShowRunChanges(CBrowserContext& context, const ItemChanges& run, CurrentAfter after)
{
    // Settling sees the list as it stands before Apply alters it.
    context.Apply(
        run.IsEmpty() ? ItemChanges{} : SettleRunChanges(g_DesktopManager.m_db, context.Items(), run), after);
}
