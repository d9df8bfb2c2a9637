// Deleting items: their files go to the bin after the user confirms, and the
// rows follow the files: an item whose file stayed keeps its rows and its
// place in the view.
#include "browser/datapane/datashowpane.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "shell/mainframe/mainframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/services/movieplayer.h"
#include "store/sidefiles/sidefiles.h"

#include <QFileInfo>

namespace {

const QString kCaption = QStringLiteral("データの削除");

// One item to delete and the files that make it: a single item's file, or
// every page's file of a stack, each with its ".txt" companion when present.
struct Doomed {
    int index = -1;
    ItemData item;
    std::vector<ItemData> pages; // a stack's pages
    QStringList files; // per page (or the item): its file
};

bool Exists(const QString& path)
{
    return CheckPathExists(path) == 0;
}

} // namespace

void CDataShowPane::DeleteSelection()
{
    WaitCursor wait;
    // A stack counts as selected too: it is deleted with its pages.
    if (SelectedIndices().empty()) {
        ShowMessage(QStringLiteral("データが選択されていません。"), kCaption, MB_OK);
        return;
    }
    // The menus are greyed on a read-only album, but the Delete keys of the
    // views and the preview still come here.
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    if (const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(kind, number);
        album && album->ReadOnly) {
        ShowMessage(
            QStringLiteral("このメディアは書き込みできません。"), kCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    DeleteItems(SelectedIndices());
    if (IsThumbnailViewActive())
        m_thumbWnd->viewport()->update();
}

void CDataShowPane::DeleteItems(const std::vector<int>& indices)
{
    CPreviewPane* preview = Preview();
    if (preview)
        preview->Movie().Close();
    auto showVideoAgain = [&] {
        const int current = preview ? preview->GetCurrentItemIndex() : -1;
        if (const ItemEntry* e = g_ItemArray.GetAt(current); e && e->Item.ItemType == IT_VIDEO)
            preview->SelectItem(true, current);
    };

    CdbDatabase& db = g_DesktopManager.m_db;
    std::vector<Doomed> doomed;
    QStringList toTrash;
    for (const int index : indices) {
        const ItemEntry* entry = g_ItemArray.GetAt(index);
        if (!entry)
            continue;
        Doomed d;
        d.index = index;
        d.item = entry->Item;
        QString dir;
        if (!g_DesktopManager.GetFolderDirByNo(d.item.FolderNo, &dir, true)) {
            showVideoAgain();
            return;
        }
        if (!dir.endsWith(u'/'))
            dir += u'/';
        if (d.item.ItemType == IT_STACK) {
            // A stack has no file of its own: its pages' files go with it.
            if (!db.FirstStackPage(d.item.ItemNo)) {
                showVideoAgain();
                return;
            }
            for (;;) {
                ItemData page;
                bool end = false;
                if (!db.NextItem(page, end) || end)
                    break;
                d.pages.push_back(page);
            }
            (void)db.EndItem(); // closing a read cursor
            for (const ItemData& page : d.pages)
                d.files.append(dir + page.Title + u'.' + page.Ext);
        } else {
            d.files.append(dir + d.item.Title + u'.' + d.item.Ext);
        }
        for (const QString& file : d.files) {
            toTrash.append(file);
            if (Exists(file + QStringLiteral(".txt")))
                toTrash.append(file + QStringLiteral(".txt"));
        }
        doomed.push_back(std::move(d));
    }
    if (doomed.empty())
        return;

    QStringList present;
    for (const QString& file : toTrash)
        if (Exists(file))
            present.append(file);
    if (DeleteExistingFiles(toTrash)) {
        // Declined, or the bin took only some files: only a deletion that
        // removed nothing at all stops here.
        bool anyGone = false;
        for (const QString& file : present)
            anyGone = anyGone || !Exists(file);
        if (!anyGone) {
            showVideoAgain();
            return;
        }
    }

    std::vector<int> removed;
    bool failed = false;
    for (const Doomed& d : doomed) {
        if (d.item.ItemType != IT_STACK) {
            if (Exists(d.files.front()))
                continue;
            DeleteItemSideFiles(d.item.ItemNo);
            if (!db.DeleteItem(d.item.ItemNo)) {
                failed = true;
                continue;
            }
            removed.push_back(d.index);
            continue;
        }
        // A stack goes when all its pages' files went; otherwise the pages whose
        // files went leave it, so that no row names a file that is gone.
        std::vector<const ItemData*> gone;
        for (size_t i = 0; i < d.pages.size(); ++i)
            if (!Exists(d.files.at(qsizetype(i))))
                gone.push_back(&d.pages[i]);
        if (gone.size() == d.pages.size()) {
            for (const ItemData& page : d.pages)
                DeleteItemSideFiles(page.ItemNo);
            DeleteItemSideFiles(d.item.ItemNo);
            if (!db.DeleteItem(d.item.ItemNo))
                failed = true;
            else
                removed.push_back(d.index);
            continue;
        }
        qint32 stackNo = d.item.ItemNo;
        for (const ItemData* page : gone) {
            bool dissolved = false;
            if (stackNo != 0 && !db.RemoveStackItem(stackNo, page->ItemNo, dissolved)) {
                failed = true;
                continue;
            }
            if (dissolved)
                stackNo = 0;
            DeleteItemSideFiles(page->ItemNo);
            if (!db.DeleteItem(page->ItemNo))
                failed = true;
        }
    }
    if (failed)
        ShowMessage(QStringLiteral("データの削除に失敗しました。\n%1").arg(db.m_strError), kCaption,
            MB_OK | MB_ICONEXCLAMATION);

    // The preview's item, by number, before the array shrinks.
    const int current = preview ? preview->GetCurrentItemIndex() : -1;
    const ItemEntry* currentEntry = g_ItemArray.GetAt(current);
    const qint32 currentNo = currentEntry ? currentEntry->Item.ItemNo : 0;
    const bool currentIsVideo = currentEntry && currentEntry->Item.ItemType == IT_VIDEO;

    if (IsThumbnailViewActive())
        m_thumbWnd->RemoveItems(removed);
    else if (IsListViewActive())
        m_listCtrl->RemoveItems(removed);
    ArrangeItemViews(0, 1);

    int showIndex = -1;
    if (currentIsVideo) {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i)->Item.ItemNo == currentNo)
                showIndex = int(i);
    }
    ReloadAfterItemChange(showIndex);
    // The bars are kept while the preview still shows an item of the day; a
    // day left without items has its own bar counted again, which removes it.
    const bool dayStillShown = preview && preview->GetCurrentItemIndex() >= 0;
    RenewCalendarDays(dayStillShown, !dayStillShown);
}
