/*
 * Handles two commands on kept first versions: restoring those of the selected items, and deleting
 * all those of the current album. Each has an update handler that enables it, and a run handler
 * that checks the selection or the album again and tells the user what is missing. A restore hands
 * item numbers to the dialog and passes the changes it recorded on to the shown list; a deletion
 * asks first and then empties the album's folder of first versions.
 */
#include "correction/originals/originalcommands.h"

#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "browser/context/showchanges.h"
#include "correction/dialogs/dlgrevertoriginal.h"
#include "correction/originals/firstversionrestore.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/cmdui.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

namespace {

const QString kRestoreCaption = QStringLiteral("オリジナルに戻す");
const QString kDeleteCaption = QStringLiteral("オリジナル削除");

// Hands out copies, so the result does not depend on the list's entries staying as they are. An
// index without an entry is left out.
std::vector<ItemData> SelectedItems(const CBrowserContext& context)
{
    std::vector<ItemData> out;
    // A stack's entry holds the page it shows: that page is the picture the
    // user sees and may have changed.
    for (const int index : context.SelectedIndices()) {
        const ItemEntry* entry = context.Items().GetAt(index);
        if (entry)
            out.push_back(entry->Item);
    }
    return out;
}

bool IsPictureOrVideo(const ItemData& item)
{
    return item.ItemType == IT_PICTURE || item.ItemType == IT_VIDEO;
}

// NK_NONE counts with the group roots, as neither stands for a single album.
bool IsGroupRootOrNone(int kind)
{
    return kind == NK_NONE || kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT;
}

// GetCurrentDesktop must run first: it fills in the kind and number that the entry is looked up
// by, and its result serves as the search flag. Without an entry the path is empty.
QString CurrentAlbumPath(int* kind, bool* searchShown)
{
    int number = 0;
    *searchShown = g_DesktopManager.GetCurrentDesktop(kind, &number);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(*kind, number);
    return entry ? entry->Path : QString();
}

} // namespace

// One suitable item is enough, so a mixed selection enables the command and OnRestoreOriginals
// drops the rest. The type is tested first, which spares other items the search for a kept file.
bool RestoreOriginalsEnabled(const std::vector<ItemData>& selected)
{
    return std::any_of(selected.begin(), selected.end(),
        [](const ItemData& item) { return IsPictureOrVideo(item) && HasFirstVersion(item.ItemNo); });
}

bool DeleteOriginalsEnabled(int currentKind, bool searchShown, int selectedKind, const QString& dbPath)
{
    if (IsGroupRootOrNone(currentKind) || currentKind == 32768 || searchShown)
        return false;
    if (selectedKind != NK_LOCAL_ALBUM && selectedKind != NK_NETWORK_ALBUM
        && selectedKind != NK_REMOVABLE_ALBUM)
        return false;
    // Asked last, since it reads the folder on disk while the tests above only compare values.
    return AlbumHasFirstVersions(dbPath);
}

void OnUpdateRestoreOriginals(IItemBrowser& browser, CCmdUI& ui)
{
    ui.Enable(RestoreOriginalsEnabled(SelectedItems(browser.Context())));
}

void OnRestoreOriginals(IItemBrowser& browser, QWidget* owner)
{
    CBrowserContext& context = browser.Context();
    const std::vector<ItemData> selected = SelectedItems(context);
    // Also true for an empty selection, which therefore gets this message.
    if (std::none_of(selected.begin(), selected.end(), IsPictureOrVideo)) {
        ShowMessage(QStringLiteral("オリジナルに戻すファイル対象がありません。"), kRestoreCaption);
        return;
    }
    CDlgRevertOriginal dlg(owner);
    // Of three selected pictures with one kept first version, the dialog gets one number; the
    // other two are passed over without a message.
    for (const ItemData& item : selected)
        if (IsPictureOrVideo(item) && HasFirstVersion(item.ItemNo))
            dlg.m_auWorkItemsA.push_back(quint32(item.ItemNo));
    if (dlg.m_auWorkItemsA.empty()) {
        ShowMessage(
            QStringLiteral("選択したファイルはオリジナルファイルを持っていません。"), kRestoreCaption);
        return;
    }
    // A shown video may be the file that moves.
    const ItemEntry* previewEntry = context.Items().GetAt(context.CurrentIndex());
    // Noted before the dialog runs, because the entry belongs to the shown list and the answer is
    // needed after the run.
    const bool previewVideo = previewEntry && previewEntry->Item.ItemType == IT_VIDEO;
    browser.ReleasePreviewMovie();
    (void)dlg.DoModal();
    // The restored rows (another extension, the blur values reset) go into
    // the shown list; the views repaint those entries alone.
    // The previewed file may have been replaced, and a video was closed.
    ShowRunChanges(context, dlg.m_changes,
        previewVideo || !dlg.m_changes.IsEmpty() ? CurrentAfter::ShownAgain : CurrentAfter::Follow);
}

void OnUpdateDeleteOriginals(CCmdUI& ui)
{
    int kind = 0;
    bool searchShown = false;
    const QString dbPath = CurrentAlbumPath(&kind, &searchShown);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    ui.Enable(DeleteOriginalsEnabled(kind, searchShown, node.Kind, dbPath));
}

void OnDeleteOriginals()
{
    int kind = 0;
    bool searchShown = false;
    const QString dbPath = CurrentAlbumPath(&kind, &searchShown);
    // The selected node plays no part here: the deletion goes by the current album alone.
    if (IsGroupRootOrNone(kind) || kind == 32768 || searchShown) {
        ShowMessage(QStringLiteral("対象となるアルバムを指定してください。"), kDeleteCaption);
        return;
    }
    if (!AlbumHasFirstVersions(dbPath)) {
        ShowMessage(QStringLiteral("このアルバムにはオリジナルファイルがありません。"), kDeleteCaption);
        return;
    }
    // Any answer but IDYES leaves the folder untouched.
    if (ShowMessage(QStringLiteral("アルバム単位でオリジナルデータを削除します。\nよろしいですか？"),
            kDeleteCaption, MB_YESNO)
        != IDYES)
        return;
    // What cannot be deleted stays and is found again by the next use.
    (void)DeleteAlbumFirstVersions(dbPath);
}
