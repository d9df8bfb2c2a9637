// The item commands that start a feature of another subsystem: the similar-image
// search, the standby-image, icon and wallpaper makers and the slideshow. Each
// collects what the feature needs and afterwards brings the browser into the
// state the feature leaves. Handing the selection to other applications, to
// mail and to the HTML album maker is the item launcher's work.
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemlauncher.h"
#include "browser/datapane/searchalbum.h"
#include "browser/launch/featureservices.h"
#include "browser/operations/itemchanges.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/services/viewer.h"

namespace {

// The disk path of the item's folder, without a trailing "/"; false when it
// cannot be found (the desktop manager has said why).
bool FolderOfItem(const ItemData& item, QString* path)
{
    // Only the folder number is known from the item; CompleteFolderData has to run before the path
    // is asked for.
    FolderData folder;
    folder.FolderNo = item.FolderNo;
    g_DesktopManager.CompleteFolderData(folder);
    return g_DesktopManager.GetFolderPath(folder, path, true) == FP_OK;
}

// The launcher over the pane's selection.
CItemLauncher LauncherOf(CDataShowPane& pane)
{
    // The items are copied, so the launcher does not depend on entries of g_ItemArray staying in
    // place.
    std::vector<ItemData> items;
    for (const int index : pane.SelectedIndices())
        if (const ItemEntry* e = g_ItemArray.GetAt(index))
            items.push_back(e->Item);
    // The callback keeps a reference to the pane, so a launcher must not outlive it. The callers
    // here use it within one statement.
    return CItemLauncher(pane.Frame(), &pane, std::move(items),
        [&pane](unsigned mask) { return pane.IsSelectedOfKind(mask); });
}

bool IsPictureEntry(const ItemEntry* e)
{
    return e && (e->Item.ItemType == IT_PICTURE || e->Item.ItemType == IT_ENCRYPTED_PICTURE);
}

} // namespace

void CDataShowPane::StartHtmlAlbum()
{
    LauncherOf(*this).StartHtmlAlbum();
}

void CDataShowPane::SearchSimilarItems(int index)
{
    const QString caption = QStringLiteral("似たもの検索");
    const ItemEntry* e = g_ItemArray.GetAt(index);
    if (!e)
        return;
    // A copy, because the list is emptied further down and the entry pointer would then dangle.
    // The path is built up front for the same reason.
    const ItemData query = e->Item;
    QString folder;
    if (!FolderOfItem(query, &folder))
        return;
    const QString queryPath = ItemFilePath(folder, query);

    // Set only after the early returns: from here every path reaches ProcessExternalRequests at
    // the end. A new return in between would skip that call.
    g_bRequestBusy = 1;
    ISimilarSearch& search = Seam<ISimilarSearch>();
    SimilarSearchSheet sheet;
    if (search.RunSheet(this, sheet)) {
        SearchTargetData target;
        if (sheet.albumKind == 0) {
            ShowMessage(QStringLiteral("検索対象となるアルバムがありません。"), caption);
        } else {
            // The shown list is cleared only once the album is open, so a cancelled sheet or a
            // failed opening leaves it as it was.
            if (OpenSearchAlbum(*this, sheet, target, caption)) {
                g_ItemArray.RemoveAll();
                RemoveAllItemViews();
                // The search runs before RedisplayItems, which then lists the search-results node.
                search.RunSimilarSearch(target, 85, sheet.method, queryPath, query.ItemNo);
                m_host.RelayoutPanes();
                m_host.ShowSourceImage(queryPath);
                CDataThumbWnd* thumbs = m_thumbWnd;
                // Queued, so the sort runs from the event loop and not at this point, where the
                // list is still empty. With the thumbnail window as context, Qt drops the call if
                // the window is gone by then.
                QMetaObject::invokeMethod(
                    thumbs, [thumbs] { thumbs->Menus().OnCommand(cmd::SortSimilarity); },
                    Qt::QueuedConnection);
                FolderData results;
                results.Kind = NK_SEARCH_RESULT;
                RedisplayItems(results, 1, 0, false, -1, nullptr);
                if (IDesktopTree* tree = m_host.Tree())
                    tree->SelectSearchResults();
                if (m_frame.Settings().m_bCalendarView)
                    m_host.LeaveCalendar();
            }
        }
    }
    m_frame.ProcessExternalRequests();
}

void CDataShowPane::MakeStandbyImage(int index)
{
    MainFrameSettings& s = m_frame.Settings();
    // The dialog works on local copies, so cancelling it leaves the settings unchanged.
    int carrier = s.KeitaiCarrierNo, width = s.KeitaiSizeW, height = s.KeitaiSizeH;
    QString model = s.KeitaiModelName;
    if (!Seam<IMakerDialogs>().StandbyImage(this, carrier, model, width, height))
        return;
    s.KeitaiCarrierNo = carrier;
    s.KeitaiModelName = model;
    s.KeitaiSizeW = width;
    s.KeitaiSizeH = height;
    // The chosen sizes are kept even when no picture follows. An index of -1, or an item that is
    // not a picture, ends the command with the settings stored.
    if (index != -1 && IsPictureEntry(g_ItemArray.GetAt(index))) {
        // The viewer mode is set first, so that it is in force when the item opens.
        m_frame.SetViewerMode(2);
        OpenItemWithPassword(index);
    }
}

void CDataShowPane::MakeIcon(int index)
{
    MainFrameSettings& s = m_frame.Settings();
    // As with the standby image, the settings change only when the dialog is accepted.
    int width = s.MakeIconSizeW, height = s.MakeIconSizeH;
    if (!Seam<IMakerDialogs>().Icon(this, width, height))
        return;
    s.MakeIconSizeW = width;
    s.MakeIconSizeH = height;
    if (index != -1 && IsPictureEntry(g_ItemArray.GetAt(index))) {
        m_frame.SetViewerMode(3);
        OpenItemWithPassword(index);
    }
}

void CDataShowPane::MakeWallpaper(int index)
{
    const ItemEntry* e = g_ItemArray.GetAt(index);
    if (!e)
        return;
    QString folder;
    if (!FolderOfItem(e->Item, &folder))
        return;
    // The path is complete before the dialog opens, and the entry pointer is not used after this.
    const QString picture = ItemFilePath(folder, e->Item);
    g_bRequestBusy = 1;
    (void)Seam<IMakerDialogs>().Wallpaper(
        this, 0, QStringLiteral("OQF_壁紙"), picture); // it says its own failures
    m_frame.ProcessExternalRequests();
}

// Returns 1 once the slideshow has been started and 0 when there is nothing to show or the viewer
// did not open.
int CDataShowPane::StartSlideShow()
{
    const MainFrameSettings& s = m_frame.Settings();
    int found = -1;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i) {
        const ItemData& item = g_ItemArray.GetAt(i)->Item;
        // Entries with this bit set cannot be the first picture.
        if (item.ExtFlag & 0x1)
            continue;
        // The first match in list order wins. With a video at 0 and a picture at 1,
        // SlideShowSkipMovie of 0 starts at the video, any other value at the picture. Encrypted
        // pictures are passed over as a starting point.
        if (item.ItemType == IT_PICTURE || (item.ItemType == IT_VIDEO && s.SlideShowSkipMovie == 0)) {
            found = int(i);
            break;
        }
    }
    if (found < 0) {
        ShowMessage(QStringLiteral("現在のフォルダにデータがありません。"), QStringLiteral("スライドショー"));
        return 0;
    }
    IViewerWindow* viewer = m_host.Viewer();
    viewer->SetMovieSizeMode(s.SlideShowMovieSize);
    m_frame.SetViewerMode(0);
    OpenItemWithPassword(found);
    // OpenItemWithPassword's outcome is judged by the viewer mode: if the browser is not in it, no
    // item was opened and the show must not start.
    if (!m_host.IsViewerMode())
        return 0;
    viewer->StartSlideshow();
    return 1;
}

void CDataShowPane::SendItemsToApplication(int row)
{
    // The launcher is built anew for each command, so it works on the selection as it is at that
    // moment.
    LauncherOf(*this).SendToApplication(row);
}

void CDataShowPane::SendToBuiltIn(int flags, const QString& path)
{
    (void)path; // the built-in destinations know their programs
    LauncherOf(*this).SendToBuiltIn(flags);
}

void CDataShowPane::SendMail()
{
    LauncherOf(*this).SendMail();
}

void CDataShowPane::TransferToWord()
{
    LauncherOf(*this).TransferToWord();
}

bool CDataShowPane::CollectPicturePaths(QStringList& paths)
{
    // The paths come from the selected items; the caller's list is passed straight through to the
    // launcher.
    return LauncherOf(*this).CollectPicturePaths(paths);
}
