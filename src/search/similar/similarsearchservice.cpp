/*
 * Puts up the similar-image search's criteria sheet and starts its run. RunSheet fills the
 * caller's SimilarSearchSheet through ReadSearchPages only after OK, so a cancel leaves it as
 * passed in. The run takes plain arguments and shares no state with the sheet.
 */
#include "search/similar/similarsearchservice.h"

#include "platform/ui/messagebox.h"
#include "search/sheet/dlgsearchdate.h"
#include "search/sheet/dlgsearchfile.h"
#include "search/similar/dlgsimrelsearchoption.h"
#include "search/similar/dlgsimrelsearchpropertysheet.h"
#include "search/similar/similarsearch.h"
#include "search/textsearch/textsearchservice.h"

void ReadSearchPages(const CDlgSearchPropertySheet& dlg, const CDlgSearchFile& file,
    const CDlgSearchDate& date, SimilarSearchSheet& sheet)
{
    sheet.scope = dlg.m_nScope;
    if (file.m_bShown) {
        sheet.albumKind = file.m_nAlbumKind;
        sheet.albumNo = file.m_nAlbumNo;
        sheet.folderText = file.m_strFolder;
        sheet.subfolders = file.m_bSubfolders;
        sheet.colour = file.m_bColorFilter;
        sheet.colourIndex = file.m_nColor;
    } else {
        CTextSearchService::DefaultAlbum(&sheet.albumKind, &sheet.albumNo);
    }
    // With the date page never shown, the sheet keeps the date fields the caller passed in.
    if (date.m_bShown) {
        sheet.dateRange = date.m_bRange;
        sheet.fromYear = date.m_strStartYear;
        sheet.fromMonth = date.m_strStartMonth;
        sheet.fromDay = date.m_strStartDay;
        sheet.toYear = date.m_strEndYear;
        sheet.toMonth = date.m_strEndMonth;
        sheet.toDay = date.m_strEndDay;
    }
}

bool CSimilarSearchService::RunSheet(QWidget* parent, SimilarSearchSheet& sheet)
{
    CDlgSimrelSearchPropertySheet dlg(QStringLiteral("似たもの検索"), parent);
    auto* file = new CDlgSearchFile(&dlg, false);
    auto* date = new CDlgSearchDate;
    auto* option = new CDlgSimrelSearchOption;
    option->m_nMethod = 0;
    dlg.AddPage(file);
    dlg.AddPage(date);
    dlg.AddPage(option);
    if (dlg.DoModal() != IDOK)
        return false;
    ReadSearchPages(dlg, *file, *date, sheet);
    // A negative method, such as -1, becomes 0, the standard weights.
    sheet.method = option->m_nMethod < 0 ? 0 : option->m_nMethod;
    return true;
}

// The result is dropped because the run tells its failures itself; the null progress makes it show
// its own dialog, owned by the main window. The item number goes unused.
void CSimilarSearchService::RunSimilarSearch(
    const SearchTargetData& target, int similarity, int method, const QString& queryPath, qint32)
{
    (void)::RunSimilarSearch(target, similarity, method, queryPath, nullptr, MainWindow());
}
