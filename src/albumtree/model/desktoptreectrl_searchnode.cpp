// The search-results node made current after a search filled it.
#include "albumtree/model/desktoptreectrl.h"

void CDesktopTreeCtrl::SelectSearchResults()
{
    if (QTreeWidgetItem* results = topLevelOfKind(NK_SEARCH_RESULT))
        selectNode(results);
}
