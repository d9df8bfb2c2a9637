/*
 * Runs the search for shaken or unfocused pictures from the criteria sheet to the shown hits. The
 * sheet picks the album and OpenSearchAlbum makes it the search target. The present items and
 * their views are dropped only after both have succeeded, so a cancelled sheet does not empty the
 * list.
 */
#include "browser/mainview/blursearchlauncher.h"

#include "browser/datapane/datashowpane.h"
#include "browser/datapane/searchalbum.h"
#include "browser/launch/featureservices.h"
#include "browser/mainview/folderpane.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"

void SearchBlur(CMainView& view, IBrowserFrame& frame)
{
    IBlurSearch& search = Seam<IBlurSearch>();
    CDataShowPane* pane = view.DataPane();
    g_bRequestBusy = 1;
    SimilarSearchSheet sheet;
    if (pane && search.RunSheet(&view, sheet)) {
        if (sheet.albumKind == 0) {
            ShowMessage(QStringLiteral("検索対象となるアルバムがありません。"),
                QStringLiteral("手ぶれ・ピンぼけ画像検索"));
        } else {
            SearchTargetData target;
            if (OpenSearchAlbum(*pane, sheet, target, QStringLiteral("手ぶれ・ピンぼけ画像検索"))) {
                // The item array and its views are emptied together and before the run, so that no
                // view is left for an item that is gone.
                g_ItemArray.RemoveAll();
                pane->RemoveAllItemViews();
                search.RunBlurSearch(target, frame.Window());
                // The shown result is ordered by blur strength once it is there.
                CDataThumbWnd* thumbs = pane->ThumbWnd();
                // The queued call waits until the event loop runs again, normally after
                // RedisplayItems below; with thumbs as its context it is dropped if that window is
                // destroyed first.
                QMetaObject::invokeMethod(
                    thumbs, [thumbs] { thumbs->Menus().OnCommand(cmd::SortBlur); }, Qt::QueuedConnection);
                frame.Settings().SelectSearchTag = 0;
                view.ShowSourceImage(QString());
                FolderData results;
                results.Kind = NK_SEARCH_RESULT;
                pane->RedisplayItems(results, 1, 0, false, -1, nullptr);
                if (IDesktopTree* tree = view.Tree())
                    tree->SelectSearchResults();
                view.LayoutPanes(view.width(), view.height(), true);
                if (frame.Settings().m_bCalendarView)
                    view.FolderPane()->LeaveCalendar();
            }
        }
    }
    // Requests that came meanwhile are served after every search, not only after
    // a cancelled sheet.
    frame.ProcessExternalRequests();
}
