/*
 * Runs the text-search sheet as a modal dialog, checks the words and hands the condition on to the
 * search. RunSheet builds the three pages, and only after OK does ReadSheet copy their members
 * into the caller's TextSearchSheet. CheckWords stands apart from the sheet: it tries the search
 * engine on a condition and tells the user when that fails.
 */
#include "search/textsearch/textsearchservice.h"

#include "platform/ui/messagebox.h"
#include "search/keyword/keyword.h"
#include "search/sheet/dlgsearchdate.h"
#include "search/sheet/dlgsearchfile.h"
#include "search/sheet/dlgsearchpropertysheet.h"
#include "search/sheet/dlgsearchstring.h"
#include "search/textsearch/textsearch.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"

void CTextSearchService::DefaultAlbum(int* kind, int* number)
{
    CDlgSearchPropertySheet::CurrentAlbum(kind, number);
    if (*kind != 0)
        return;
    // The order of the list is the preference. The first kind with at least one album wins, with
    // number 1; when none has any, kind stays 0.
    for (int k : {int(NK_LOCAL_ALBUM), int(NK_NETWORK_ALBUM), int(NK_REMOVABLE_ALBUM)}) {
        if (g_DesktopManager.GetDesktopCount(k) > 0) {
            *kind = k;
            *number = 1;
            return;
        }
    }
}

void CTextSearchService::ReadSheet(const CDlgSearchPropertySheet& dlg, const CDlgSearchString& words,
    const CDlgSearchFile& file, const CDlgSearchDate& date, TextSearchSheet& sheet)
{
    sheet.pages.scope = dlg.m_nScope;
    sheet.words = words.m_strWords;
    sheet.pattern = words.m_nPattern;
    sheet.exclude = words.m_bExclude;
    sheet.title = words.m_bTitle;
    sheet.creator = words.m_bCreator;
    sheet.comment = words.m_bComment;
    sheet.distinguishWidth = words.m_bDistinguishWidth;
    sheet.distinguishCase = words.m_bDistinguishCase;
    sheet.similarity = words.m_nSimilarity;
    // fileShown and dateShown tell the caller which page values count. When the file page was not
    // shown only the album is filled in; folder, colour and file kind keep what the sheet held
    // before the call.
    sheet.fileShown = file.m_bShown;
    if (file.m_bShown) {
        sheet.pages.albumKind = file.m_nAlbumKind;
        sheet.pages.albumNo = file.m_nAlbumNo;
        sheet.pages.folderText = file.m_strFolder;
        sheet.pages.subfolders = file.m_bSubfolders;
        sheet.pages.colour = file.m_bColorFilter;
        sheet.pages.colourIndex = file.m_nColor;
        sheet.fileKind = file.m_nFileKind;
    } else {
        DefaultAlbum(&sheet.pages.albumKind, &sheet.pages.albumNo);
    }
    sheet.dateShown = date.m_bShown;
    if (date.m_bShown) {
        sheet.pages.dateRange = date.m_bRange;
        sheet.pages.fromYear = date.m_strStartYear;
        sheet.pages.fromMonth = date.m_strStartMonth;
        sheet.pages.fromDay = date.m_strStartDay;
        sheet.pages.toYear = date.m_strEndYear;
        sheet.pages.toMonth = date.m_strEndMonth;
        sheet.pages.toDay = date.m_strEndDay;
    }
}

bool CTextSearchService::RunSheet(QWidget* parent, TextSearchSheet& sheet)
{
    CDlgSearchPropertySheet dlg(QStringLiteral("テキスト検索"), QStringLiteral("テキスト検索"), parent);
    auto* words = new CDlgSearchString;
    auto* file = new CDlgSearchFile(&dlg);
    auto* date = new CDlgSearchDate;
    dlg.AddPage(words);
    dlg.AddPage(file);
    dlg.AddPage(date);
    if (dlg.DoModal() != IDOK)
        return false;
    // Read while dlg is still in scope, as the pages were added to it. On cancel the caller's
    // sheet is left untouched.
    ReadSheet(dlg, *words, *file, *date, sheet);
    return true;
}

bool CTextSearchService::CheckWords(const SearchConditionData& condition)
{
    const bool ok = PrepareSearchEngine(condition);
    // Called on success and failure alike, and before the message: this is only a trial, and the
    // search gets its condition separately through RunTextSearch.
    KwFinish();
    if (!ok)
        ShowMessage(QStringLiteral("検索文字列を解釈できませんでした。"), QStringLiteral("テキスト検索"),
            MB_OK | MB_ICONEXCLAMATION);
    return ok;
}

void CTextSearchService::RunTextSearch(const SearchConditionData& condition, QWidget* owner)
{
    ::RunTextSearch(condition, nullptr, owner);
}
