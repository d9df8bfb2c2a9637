/*
 * Runs a text search from the criteria sheet to the displayed hits. The sheet's fields become a
 * search condition, the chosen album is opened as the target and adds its folders and dates to
 * that condition, and the search then runs over it. The hits are shown as a search-result node,
 * after which the tree, the layout and the calendar follow. Each early way out still reaches the
 * final serving of external requests.
 */
#include "browser/mainview/textsearchlauncher.h"

#include "browser/datapane/datashowpane.h"
#include "browser/datapane/searchalbum.h"
#include "browser/launch/featureservices.h"
#include "browser/mainview/folderpane.h"
#include "browser/mainview/mainview.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/mbstring.h"

namespace {

SearchConditionData ConditionOf(const TextSearchSheet& sheet)
{
    SearchConditionData condition;
    condition.scope = sheet.pages.scope;
    if (sheet.title)
        condition.conditions |= SearchConditionData::ConditionTitle;
    if (sheet.creator)
        condition.conditions |= SearchConditionData::ConditionCreator;
    if (sheet.comment)
        condition.conditions |= SearchConditionData::ConditionComment;
    (void)SplitDelimitedList(sheet.words, u',', &condition.words, 0);
    condition.pattern = sheet.pattern;
    condition.exclude = sheet.exclude ? 1 : 0;
    // The sheet asks whether to distinguish, the condition whether variants match too, so both
    // flags are inverted.
    condition.widthVariants = sheet.distinguishWidth ? 0 : 1;
    condition.caseVariants = sheet.distinguishCase ? 0 : 1;
    condition.similarity = sheet.similarity;
    // Other file kinds set no type condition, so pictures and videos are both searched.
    if (sheet.fileKind == 1 || sheet.fileKind == 2) {
        condition.conditions |= SearchConditionData::ConditionItemType;
        condition.itemType = sheet.fileKind == 1 ? IT_PICTURE : IT_VIDEO;
    }
    return condition;
}

} // namespace

void SearchText(CMainView& view, IBrowserFrame& frame)
{
    ITextSearch& search = Seam<ITextSearch>();
    CDataShowPane* pane = view.DataPane();
    // Set before the sheet opens, so the flag is up during the whole dialog and search.
    g_bRequestBusy = 1;
    TextSearchSheet sheet;
    if (pane && search.RunSheet(&view, sheet)) {
        SearchConditionData condition = ConditionOf(sheet);
        if (sheet.pages.albumKind == 0) {
            ShowMessage(
                QStringLiteral("検索対象となるアルバムがありません。"), QStringLiteral("テキスト検索"));
        } else if (search.CheckWords(condition)) {
            SearchTargetData target;
            if (OpenSearchAlbum(*pane, sheet.pages, target, QStringLiteral("テキスト検索"))) {
                // The old hits go only after the words are accepted and the album is open; a
                // cancelled sheet doesn't get here.
                g_ItemArray.RemoveAll();
                pane->RemoveAllItemViews();
                condition.folderNos = target.folderNos;
                if (target.flags & SearchTargetData::FlagFolders)
                    condition.conditions |= SearchConditionData::ConditionFolders;
                if (target.flags & SearchTargetData::FlagDateRange) {
                    condition.conditions |= SearchConditionData::ConditionDateRange;
                    condition.from = target.from;
                    condition.to = target.to;
                }
                search.RunTextSearch(condition, frame.Window());
                MainFrameSettings& s = frame.Settings();
                // ExitViewerMode reads this value again: 2 and 3 bring back a threshold bar, 1
                // brings back none.
                s.SearchProcType = 1;
                s.SelectSearchTag = 0;
                view.ShowSourceImage(QString());
                FolderData results;
                results.Kind = NK_SEARCH_RESULT;
                pane->RedisplayItems(results, 1, 0, false, -1, nullptr);
                if (IDesktopTree* tree = view.Tree())
                    tree->SelectSearchResults();
                view.LayoutPanes(view.width(), view.height(), true);
                if (s.m_bCalendarView)
                    view.FolderPane()->LeaveCalendar();
            }
        }
    }
    // Requests that came meanwhile are served after every search, not only after
    // a cancelled sheet.
    frame.ProcessExternalRequests();
}
