/*
 * Shows the criteria sheet for the blur search and starts the search itself, giving the run no
 * progress object so that it shows its own dialog.
 */
#include "search/blur/blursearchservice.h"

#include "search/blur/blursearch.h"
#include "search/sheet/dlgsearchdate.h"
#include "search/sheet/dlgsearchfile.h"
#include "search/similar/dlgsimrelsearchpropertysheet.h"
#include "search/similar/similarsearchservice.h"

bool CBlurSearchService::RunSheet(QWidget* parent, SimilarSearchSheet& sheet)
{
    CDlgDeshakSearchPropertySheet dlg(QStringLiteral("手ぶれ・ピンぼけ画像検索"), parent);
    auto* file = new CDlgSearchFile(&dlg, false);
    auto* date = new CDlgSearchDate;
    dlg.AddPage(file);
    dlg.AddPage(date);
    // The pages are read only after OK, so a cancelled sheet leaves the caller's criteria as they
    // were.
    if (dlg.DoModal() != IDOK)
        return false;
    ReadSearchPages(dlg, *file, *date, sheet);
    return true;
}

void CBlurSearchService::RunBlurSearch(const SearchTargetData& target, QWidget* owner)
{
    (void)::RunBlurSearch(target, nullptr, owner);
}
