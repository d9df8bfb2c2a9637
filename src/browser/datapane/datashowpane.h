#pragma once
// The data pane: the middle pane of the main view, owner of the views of the
// displayed folder's items (the thumbnail view in display modes 2 to 5; the list
// view comes with its own feature). The rest of the program asks the pane, never
// a view, what is selected and of which kinds. The item commands are named
// functions over the pane (itemcommand.h) that the menus, bars and keys run.
// Loading a folder's items into g_ItemArray and the views is RedisplayItems.
#include "browser/datapane/datapanehost.h"
#include "browser/datapane/displaymodeswitch.h"
#include "browser/datapane/savedselection.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "store/records/records.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class CBrowserContext;
struct ItemChanges;
class CCmdUI;
class ICopyProgress;
class QMimeData;
class CDataListCtrl;
class CDataPaneListOwner;
class CDataThumbWnd;
class IBrowserFrame;
class CPreviewPane;
class CdbDatabase;
struct ThumbPosData;

// The message too many filtered items give.
inline const QString kTooManyItemsText = QStringLiteral("条件に当てはまるファイルが多すぎて表示できません。");
inline const QString kFolderDisplayCaption = QStringLiteral("フォルダ表示");
// A filter listing holds at most this many items.
inline constexpr int kFilterItemLimit = 4000;

class CDataShowPane : public QWidget, public IThumbPaneHost
{
    Q_OBJECT
public:
    CDataShowPane(
        IBrowserFrame& frame, IDataPaneHost& host, bool autoSort, int captionFontSize, QWidget* parent);
    ~CDataShowPane() override;

    IBrowserFrame& Frame() const override { return m_frame; }
    CDataThumbWnd* ThumbWnd() const { return m_thumbWnd; }
    CDataListCtrl* ListCtrl() const { return m_listCtrl; }
    CPreviewPane* Preview() const override;
    bool IsPreviewPaneShown() const override;
    // The selection and the current item the views write and the rest follows.
    CBrowserContext& Context() const override;

    void SetCaptionFontSize(int size);
    int CaptionFontSize() const override { return m_nCaptionFontSize; }
    bool AutoSort() const override { return m_bAutoSort; }
    void SetAutoSort(bool on) { m_bAutoSort = on; }

    // ---- display mode and captions (Modes()) ----
    // The views shown and their captions, and the commands that change them.
    CDisplayModeSwitch& Modes() const { return *m_modes; }
    int DisplayMode() const override;
    // Modes 2 to 5: the thumbnail view is active.
    bool IsThumbnailViewActive() const override
    {
        const int mode = DisplayMode();
        return mode >= DM_SMALL && mode <= DM_EXTRA_LARGE;
    }
    // Mode 7: the list view is active.
    bool IsListViewActive() const { return DisplayMode() == DM_LIST; }
    bool ShowFlag(int flag) const override;

    // ---- services over the active view (an empty pane without one) ----
    int GetSelectedIndices(int* out, int capacity) const;
    std::vector<int> SelectedIndices() const;
    int GetFocusedIndex() const;
    int IsSelectedOfKind(unsigned mask) const override;
    bool IsPrintableItem(int index) const override;
    void ShowItem(int index, bool select);
    void RemoveAllItemViews();
    int AddItemView(int index, const ThumbData* thumb, int width, int height, int x, int y, int flag);
    // Lays the views out anew, in the order in force (the entries sorted
    // again) unless ArrangeKeepOrder says their order holds already.
    enum ArrangeFlag {
        ArrangeResetScroll = 1,
        ArrangeKeepOrder = 2,
    };
    int ArrangeItemViews(int flags, int showCount);
    void ShowItemStatus(int index);
    void ShowItemCount(int count) override;
    // The drag of the selected items; what it dropped (0: nothing).
    // The image follows the pointer, held at hotSpot; a null image leaves Qt's own.
    int StartItemDrag(const QPixmap& image = {}, const QPoint& hotSpot = {}) override;

    // ---- the commands the views start ----
    // The item command of a cell menu's entry, run from the event loop.
    void RunItemCommand(int id, int index) override;
    // The Delete key of a view: the selected items go.
    void DeleteSelectedItems() override;
    // The window around the pane (the calendar, the tree, the viewer).
    IDataPaneHost& Host() const { return m_host; }

    // ---- renaming in place ----
    // The title change at the end of either view's edit (opened by the rename
    // command); 0 done, else a code.
    int RenameItem(int index, const QString& newText, const QString& oldText) override;

    // ---- loading ----
    void RedisplayItems(const FolderData& node, int relayoutFlags, int refreshMode, bool noPreview,
        int showIndex, const ItemFilterData* filter) override;
    // The current node reloaded as the commands of this pane do, with the
    // calendar's day filter while the calendar is shown.
    void ReloadCurrent(bool withCalendarFilter, int showIndex);
    // The date-range filter of the calendar's selected day.
    ItemFilterData CalendarDayFilter() const override;
    // The next RedisplayItems of a big folder in the thumbnail view lists the
    // entries of the first screen only and the rest after the first paint a
    // part at a time; the count, the scroll range and the order are those of
    // the whole folder from the start.
    void ListFirstScreenNext() { m_bFirstScreenNext = true; }
    // Whether entries of the shown folder are still to come.
    bool IsListingRest() const { return m_nextRest < m_restNumbers.size(); }
    // The entries still to come are listed now, at once: a command over the
    // whole folder (select all) must not act on the part already listed.
    void ListRestNow();
    // Calls done once the shown folder is listed whole: at once (queued) when
    // it is, else after its last entries came; a new listing drops the call.
    void CallWhenListed(std::function<void()> done);
    // Reloads the current node (the calendar's day while it is shown) with the
    // preview following; showIndex as RedisplayItems takes it. For an operation
    // that asks for the folder to be read again.
    void ReloadAfterItemChange(int showIndex);

    // ---- the selection kept across a reload, the opened item ----
    CSavedSelection& Saved() const { return *m_saved; }

    // ---- opening items and handing them on ----
    // Opens the item in the viewer in the kind the frame's m_nViewerMode holds,
    // asking for the password of an encrypted picture; the kind goes back to 0
    // whenever nothing opens.
    void OpenItemWithPassword(int index) override;
    // The preview pane's player plays the video at the index.
    void PlayVideoInPreview(int index) override;
    // Hands the selected items to the launcher table's row (row 0 opens the
    // table's settings); the built-in destinations of negative launch flags.
    void SendItemsToApplication(int row);
    void SendToBuiltIn(int flags, const QString& path);
    // Mails the selected items, pictures reduced as the user chooses.
    void SendMail();
    // Hands the selected pictures to the word processor; the paths of the
    // selected pictures whose files are there (true when there is one).
    void TransferToWord();
    bool CollectPicturePaths(QStringList& paths);
    // The features started from the selection or the item at the index; the
    // slideshow gives 1 when it started.
    void StartHtmlAlbum();
    void SearchSimilarItems(int index);
    void MakeStandbyImage(int index);
    void MakeIcon(int index);
    void MakeWallpaper(int index);
    int StartSlideShow();

    // ---- the clipboard, stacks and marks ----
    // The selected items as the private block and a file list: into the data
    // object, or onto the clipboard when it is null. false when offered.
    bool CopyItemsToDataSource(QMimeData* source);
    void PasteItems();
    // Items imported or pasted into the shown folder join the shown list.
    void ShowArrivedItems(const ItemChanges& changes);
    void GoToItemFolder(int index);
    // Stacks, in the thumbnail view (the list view reorders pages too).
    void ReleasePage(int index);
    void ReleaseAllPages(int index);
    void MakeStack();
    void ReorderPages(int index);
    // One item's view element again: redrawn, its record re-read, or its
    // record and thumbnail re-read.
    void RepaintItem(int index);
    void RereadItem(int index);
    void UpdateItemThumbnail(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void LoadFolderItems(const FolderData& node, int refreshMode, const ItemFilterData* filter);
    // The entries of an open view of the album, each handed to add with its
    // thumbnail header and place, the thumbnails' repair queued on the way.
    void ReadViewRows(CdbDatabase& db, const FolderData& node, int refreshMode,
        const std::function<void(std::unique_ptr<ItemEntry>, const ThumbData&, const ThumbPosData&)>& add);
    // The first screen of a big folder (ListFirstScreenNext); false when the
    // folder is to be listed whole.
    bool LoadFirstScreen(const FolderData& node);
    // How the remake queue finds the file of a shown item (a plain reading).
    void FollowRemakeFiles(int refreshMode);
    // The next part of the rest of the folder, then the next turn's.
    void ListRestPart(quint64 round);
    // Up to `most` of the entries still to come, appended to the list.
    void AppendRest(size_t most);
    void EndListing();

    bool m_bFirstScreenNext = false;
    // Each listing's number: a part of an earlier listing finds another.
    quint64 m_nListRound = 0;
    // The folder listed a part at a time: its entries' numbers in the order
    // shown, the next to list, and whether anyone else changed the list meanwhile.
    qint32 m_nRestFolder = 0;
    std::vector<qint32> m_restNumbers;
    size_t m_nextRest = 0;
    bool m_bRestTouched = false;
    bool m_bAppending = false;
    bool m_bWatchingList = false;
    std::vector<std::function<void()>> m_whenListed;

    IBrowserFrame& m_frame;
    IDataPaneHost& m_host;
    std::unique_ptr<CDisplayModeSwitch> m_modes;
    std::unique_ptr<CSavedSelection> m_saved;
    CDataThumbWnd* m_thumbWnd = nullptr;
    std::unique_ptr<CDataPaneListOwner> m_listOwner;
    CDataListCtrl* m_listCtrl = nullptr;
    bool m_bAutoSort = false;
    int m_nCaptionFontSize = 100;
};
