#include "correction/commands/correctioncommand.h"

#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "correction/dialogs/dlgnaviretouch.h"
#include "correction/dialogs/dlgretouch.h"
#include "correction/save/shownitems.h"
#include "correction/video/dlgcorrectmovie.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/mainframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/movieplayer.h"

namespace {

constexpr unsigned kUnencryptedPictures = 0x81;
constexpr unsigned kUnencryptedVideos = 0x101;

bool PictureOrVideoSelected(CDataShowPane& pane)
{
    return pane.IsSelectedOfKind(kUnencryptedPictures) > 0 || pane.IsSelectedOfKind(kUnencryptedVideos) > 0;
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

void OnUpdateCorrection(CMainFrame& frame, CMainView& view, CCmdUI& ui)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const DesktopEntry* entry = (node.Kind & 0x70) == 0x40
        ? g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, node.DesktopNo)
        : nullptr;
    CDataShowPane* pane = view.DataPane();
    ui.Enable(pane
        && CorrectionCommandEnabled(
            node.Kind, entry, PictureOrVideoSelected(*pane), frame.m_nCorrectHandIn != 0));
}

void OnCorrection(CMainFrame& frame, CMainView& view)
{
    CDataShowPane* pane = view.DataPane();
    if (!pane)
        return;
    frame.m_bCorrectFailed = false;
    const int handIn = frame.m_nCorrectHandIn;
    auto clearHandIn = [&frame] { frame.m_nCorrectHandIn = frame.m_nCorrectHandInIndex = 0; };
    if (!handIn && !PictureOrVideoSelected(*pane)) {
        ShowMessage(QStringLiteral("修整をするファイル対象がありません。"), QStringLiteral("修整"));
        return;
    }
    std::vector<int> indices;
    if (handIn)
        indices.push_back(handIn == 2 ? frame.m_nCorrectHandInIndex : frame.m_nCorrectHandInIndex - 1);
    else
        indices = pane->SelectedIndices();
    // The run is held as item numbers: a save as a new item adds an entry and
    // the views sort it in beside its source, so positions taken now would
    // point at the copy (or past a removed item) by the next step.
    std::vector<qint32> run;
    for (const int index : indices)
        if (const ItemEntry* entry = g_ItemArray.GetAt(index))
            run.push_back(entry->Item.ItemNo);

    CPreviewPane* preview = view.Preview();
    if (preview) {
        (void)preview->Movie().Close();
        preview->Movie().Widget()->hide();
    }

    CDlgRetouch dlg(&frame);
    // What the video dialogs of the run saved and changed.
    std::vector<quint32> videoWork;
    ItemNoChanges videoChanges;
    for (const qint32 itemNo : run) {
        const int index = g_ItemArray.IndexOfItemNo(itemNo);
        const ItemEntry* entry = g_ItemArray.GetAt(index);
        if (!entry)
            continue; // gone since the run began (replaced by a save as)
        const ItemData item = entry->Item;
        pane->SetOpenedItemNo(index);
        if (item.ItemType == IT_VIDEO) {
            frame.m_nCorrectItemNo = item.ItemNo;
            CDlgCorrectMovie movie(&frame);
            movie.m_nItemNo = item.ItemNo;
            const int result = movie.DoModal();
            videoWork.insert(videoWork.end(), movie.m_auWorkItemsB.begin(), movie.m_auWorkItemsB.end());
            videoChanges.append(movie.m_changes);
            if (result == CDlgCorrectMovie::RESULT_END)
                break;
            continue;
        }
        if (item.ItemType != IT_PICTURE)
            continue; // encrypted pictures and other kinds are passed over
        frame.m_nCorrectItemNo = item.ItemNo;
        dlg.m_nItemNo = item.ItemNo;
        const int result = dlg.DoModal();
        if (dlg.m_bLoadFailed)
            frame.m_bCorrectFailed = true;
        if (result == CDlgRetouch::RESULT_END)
            break;
    }
    clearHandIn();
    if (frame.m_bCorrectFailed)
        ShowMessage(QStringLiteral("修整をすることができないファイルがありました。"));

    frame.m_auWorkItemsB = dlg.m_auWorkItemsB;
    frame.m_auWorkItemsB.insert(frame.m_auWorkItemsB.end(), videoWork.begin(), videoWork.end());
    // The saves' changes go into the shown list once; the views follow it.
    ItemNoChanges changes = dlg.m_changes;
    changes.append(videoChanges);
    ApplyToShownItems(changes);
    const int shown = preview ? preview->GetCurrentItemIndex() : -1;
    if (!frame.m_auWorkItemsB.empty()) {
        if (preview && g_ItemArray.GetSize() > 0)
            preview->SelectItem(true, shown >= 0 && shown < g_ItemArray.GetSize() ? shown : 0);
        frame.m_auWorkItemsB.clear();
    } else if (const ItemEntry* e = g_ItemArray.GetAt(shown); preview && e && e->Item.ItemType == IT_VIDEO) {
        preview->SelectItem(true, shown);
    }
}

void OnNaviRetouch(CMainFrame& frame, CMainView& view)
{
    const QString caption = QStringLiteral("修整ナビ");
    CDataShowPane* pane = view.DataPane();
    const int pictures = pane ? pane->IsSelectedOfKind(kUnencryptedPictures) : 0;
    const int videos = pane ? pane->IsSelectedOfKind(kUnencryptedVideos) : 0;
    int kind = 0, number = 0;
    // Its answer is the search-target flag, not whether an album is current.
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    const DesktopEntry* album
        = (kind & 0x70) == 0x40 ? g_DesktopManager.GetDesktopEntry(kind, number) : nullptr;
    if (album && album->ReadOnly) {
        ShowMessage(QStringLiteral("書き込み禁止のメディアです。"), caption);
    } else if (pictures > 0) {
        CDlgNaviRetouch dlg(frame, view, &frame);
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
