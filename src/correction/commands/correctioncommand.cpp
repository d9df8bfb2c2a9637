#include "correction/commands/correctioncommand.h"

#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "browser/context/showchanges.h"
#include "correction/dialogs/dlgnaviretouch.h"
#include "correction/dialogs/dlgretouch.h"
#include "correction/video/dlgcorrectmovie.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/cmdui.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

namespace {

constexpr unsigned kUnencryptedPictures = 0x81;
constexpr unsigned kUnencryptedVideos = 0x101;

bool PictureOrVideoSelected(const IItemBrowser& browser)
{
    return browser.SelectedCountOfKind(kUnencryptedPictures) > 0
        || browser.SelectedCountOfKind(kUnencryptedVideos) > 0;
}

} // namespace

bool CorrectionCommandEnabled(
    int nodeKind, const DesktopEntry* removableEntry, bool pictureOrVideoSelected, bool handedIn)
{
    if (nodeKind == NK_NONE || (nodeKind & 7) == 1)
        return false;
    if ((nodeKind & 0x70) == 0x40 && (!removableEntry || removableEntry->ReadOnly))
        return false;
    return pictureOrVideoSelected || handedIn;
}

namespace {

bool CorrectionEnabled(bool pictureOrVideoSelected, bool handedIn)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const DesktopEntry* entry = (node.Kind & 0x70) == 0x40
        ? g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, node.DesktopNo)
        : nullptr;
    return CorrectionCommandEnabled(node.Kind, entry, pictureOrVideoSelected, handedIn);
}

} // namespace

void OnUpdateCorrection(IBrowserFrame&, IItemBrowser& browser, CCmdUI& ui)
{
    ui.Enable(CorrectionEnabled(PictureOrVideoSelected(browser), false));
}

void OnUpdatePreviewCorrection(IItemBrowser& browser, CCmdUI& ui)
{
    ui.Enable(CorrectionEnabled(false, browser.Context().MenuItemIndex() >= 0));
}

void OnCorrection(IBrowserFrame& frame, IItemBrowser& browser, CorrectionItems from)
{
    CBrowserContext& context = browser.Context();
    const CItemPtrArray& items = context.Items();
    bool failed = false;
    const int menuItem = from == CorrectionItems::MenuItem ? context.MenuItemIndex() : -1;
    if (menuItem < 0 && !PictureOrVideoSelected(browser)) {
        ShowMessage(QStringLiteral("修整をするファイル対象がありません。"), QStringLiteral("修整"));
        return;
    }
    std::vector<int> indices;
    if (menuItem >= 0)
        indices.push_back(menuItem);
    else
        indices = context.SelectedIndices();
    // The run is held as item numbers: a save as a new item adds an entry and
    // the views sort it in beside its source, so positions taken now would
    // point at the copy (or past a removed item) by the next step.
    std::vector<qint32> run;
    for (const int index : indices)
        if (const ItemEntry* entry = items.GetAt(index))
            run.push_back(entry->Item.ItemNo);

    browser.ReleasePreviewMovie();

    CDlgRetouch dlg(frame.Window());
    dlg.m_context = &context;
    // What the video dialogs of the run saved and changed.
    std::vector<quint32> videoWork;
    ItemChanges videoChanges;
    for (const qint32 itemNo : run) {
        const int index = items.IndexOfItemNo(itemNo);
        const ItemEntry* entry = items.GetAt(index);
        if (!entry)
            continue; // gone since the run began (replaced by a save as)
        const ItemData item = entry->Item;
        browser.SetOpenedItem(index);
        if (item.ItemType == IT_VIDEO) {
            CDlgCorrectMovie movie(frame.Window());
            movie.m_nItemNo = item.ItemNo;
            movie.m_context = &context;
            const int result = movie.DoModal();
            videoWork.insert(videoWork.end(), movie.m_auWorkItemsB.begin(), movie.m_auWorkItemsB.end());
            videoChanges.Append(movie.m_changes);
            if (result == CDlgCorrectMovie::RESULT_END)
                break;
            continue;
        }
        if (item.ItemType != IT_PICTURE)
            continue; // encrypted pictures and other kinds are passed over
        dlg.m_nItemNo = item.ItemNo;
        const int result = dlg.DoModal();
        if (dlg.m_bLoadFailed)
            failed = true;
        if (result == CDlgRetouch::RESULT_END)
            break;
    }
    if (failed)
        ShowMessage(QStringLiteral("修整をすることができないファイルがありました。"));

    // What the run saved, the dialogs' and the videos'.
    std::vector<quint32> saved = dlg.m_auWorkItemsB;
    saved.insert(saved.end(), videoWork.begin(), videoWork.end());
    // The saves' changes go into the shown list once; the views follow it.
    ItemChanges changes = dlg.m_changes;
    changes.Append(videoChanges);
    // The preview shows its item again as saved; a video closed for the run
    // plays again.
    const ItemEntry* shown = items.GetAt(context.CurrentIndex());
    const CurrentAfter after = !saved.empty()       ? CurrentAfter::ShownAgainOrFirst
        : shown && shown->Item.ItemType == IT_VIDEO ? CurrentAfter::ShownAgain
                                                    : CurrentAfter::Follow;
    ShowRunChanges(context, changes, after);
}

void OnNaviRetouch(IBrowserFrame& frame, IItemBrowser& browser)
{
    const QString caption = QStringLiteral("修整ナビ");
    const int pictures = browser.SelectedCountOfKind(kUnencryptedPictures);
    const int videos = browser.SelectedCountOfKind(kUnencryptedVideos);
    int kind = 0, number = 0;
    // Its answer is the search-target flag, not whether an album is current.
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    const DesktopEntry* album
        = (kind & 0x70) == 0x40 ? g_DesktopManager.GetDesktopEntry(kind, number) : nullptr;
    if (album && album->ReadOnly) {
        ShowMessage(QStringLiteral("書き込み禁止のメディアです。"), caption);
    } else if (pictures > 0) {
        CDlgNaviRetouch dlg(browser, frame.Window());
        (void)dlg.DoModal();
    } else if (videos > 0) {
        ShowMessage(
            QStringLiteral("動画アイテムは修整ナビの対象となっていません。画像アイテムのサムネイルを選択して"
                           "ください。 "),
            caption);
    } else {
        ShowMessage(
            QStringLiteral("修整可能なサムネイルが選択されていません。修整するアイテムのサムネイルを選択して"
                           "ください。"),
            caption);
    }
}
