#pragma once
// The main frame's client window: the tab pane with the album tree and the
// calendar on the left, the data pane at the top right, the preview pane below
// it, the source-image pane under the tab pane for similar-image results, and the
// viewer window that replaces them all in viewer mode. Two separators divide the
// client area and can be dragged.
#include "browser/context/itembrowser.h"
#include "browser/datapane/datapanehost.h"
#include "browser/mainview/mainviewpanes.h"
#include "browser/preview/previewhost.h"
#include "shell/mainframe/frameview.h"
#include "store/services/mainframe.h"
#include "store/services/viewer.h"

#include <QDate>
#include <QWidget>
#include <atomic>
#include <memory>

class CCmdUI;
class CBrowserCommands;
class CBrowserContext;
class CFolderRefresh;
class CViewerModeSwitch;
class CDataShowPane;
class IBrowserFrame;
class CPreviewPane;
class IFolderPane;
class CPanePlaceholder;
class CSourceImagePane;

class CMainView : public QWidget,
                  public IMainView,
                  public IFrameView,
                  public IPreviewHost,
                  public IDataPaneHost,
                  public IItemBrowser
{
    Q_OBJECT
public:
    explicit CMainView(IBrowserFrame& frame, QWidget* parent = nullptr);
    ~CMainView() override;

    // IMainView
    void RedisplayItems(const FolderData& node) override;
    IDesktopTree* Tree() override;
    void entryChanged(qint32 itemNo) override;
    void entriesRemoved(const QList<qint32>& itemNos) override;
    void entriesAdded(const QList<qint32>& itemNos) override;
    void ShowReopenedAlbum(bool opened) override;

    // IFrameView
    QWidget* Widget() override { return this; }
    IMainView* AsMainView() override { return this; }
    bool IsViewerMode() const override;
    bool IsPreviewPaneShown() const override { return m_panes->IsPreviewPaneShown(); }
    int PreviewCurrentItemIndex() const override;
    const ItemData* ShownItem(int index) const override;
    bool PreviewHasImage() const override;
    int PreviewToolMode() const override;
    void OnPreviewToolCommand(int id) override;
    int PreviewZoomPercent() const override;
    int SelectedCountOfKind(unsigned mask) const override;
    std::vector<int> SelectedIndices() const override;
    void SendItemsToApplication(int entry) override;
    void RepaintSkin() override { update(); }
    void ShowFolderTree() override;
    void RelayoutPanes() override { LayoutPanes(width(), height(), true); }
    void RedisplayItemsKeepingSelection(const FolderData& node) override;
    void ExitViewerMode() override;
    // The movie player's size, the captions' font and the current folder (the
    // calendar's day, with its marks read again) follow the confirmed
    // preferences; the preview's item is selected again.
    void ApplyPreferences(const PreferenceChanges& changes) override;
    // After the thumbnail view's first paint with its pictures (at the latest
    // after kFolderCheckLatestMs); with the list shown from the event loop.
    void CallAfterPictures(std::function<void()> done) override;

    // IPreviewHost
    int FirstSelectedIndex() const override;
    void ShowItemStatus(int index) override;
    void SetZoomStatusText(const QString& text) override;
    void MoveThumbSelection(int key) override;
    bool IsThumbBandActive() const override;
    void DeleteSelectedItems() override;
    void OpenItemForEditing(int index) override;
    bool CanRunPreviewCommand(int id) const override;
    void RunPreviewCommand(int id, int index) override;

    // ---- viewer mode (ViewerSwitch()) ----

    bool EnterViewerMode(int index, const QString& password) override;
    bool OffersUndo() const override;
    IViewerWindow* Viewer() const override;
    // Viewer mode: entering and leaving it, and the viewer's commands.
    CViewerModeSwitch& ViewerSwitch() const { return *m_viewerSwitch; }
    // The output navigator warned about the selection itself.
    void SetWordWarningShown(bool shown) override;
    // The browser's item commands of the menus, bars and keys.
    CBrowserCommands& BrowserCommands() const { return *m_browserCommands; }

    // The album tree's selection changed to the node (0: none): the node's album
    // is opened or closed and its items shown.
    void OnTreeSelChanged(TreeNode node);
    TreeNode SelectedNode() const override { return m_hSelectedNode; }
    // The tree clears the folder check around selections it makes itself.
    void SetFolderCheck(bool on) { m_bFolderCheck = on; }
    // Counts the tree's selections: a folder check made for an earlier one is
    // out of date, and only the latest selection's check goes on.
    quint64 TreeSelections() const { return m_treeSelections; }
    // How long a folder shown at start-up (and what else waits for its
    // pictures) waits for its first paint before it comes anyway.
    static constexpr int kFolderCheckLatestMs = 1000;
    int AlbumSelected() const { return m_bAlbumSelected; }
    // A tree the view works with in place of the left pane's.
    void SetTree(std::unique_ptr<IDesktopTree> tree) { m_tree = std::move(tree); }
    // The refreshes of the selected folder tree and of the thumbnails.
    CFolderRefresh& Refresh() const { return *m_refresh; }
    // The separators, the preview switch and the threshold bars.
    CMainViewPanes& Panes() const { return *m_panes; }

    // The viewer in viewer mode, else the browser's panes.
    void LayoutPanes(int cx, int cy, bool bKeepPosition);
    // The folder record of a tree node.
    static FolderData FolderRecordOf(const ResolvedNode& resolved);
    void ReleasePreviewFile() override;
    CPreviewPane* Preview() const override { return m_previewPane; }
    // The node, selection and current item the panes and the features above
    // the browser share.
    CBrowserContext& Context() const override { return *m_context; }

    // IItemBrowser
    void ReleasePreviewMovie() override;
    std::unique_ptr<QMenu> ItemMenu(int index) override;
    int OpenedItemIndex() const override;
    void SetOpenedItem(int index) override;
    // The source-image pane shows that picture file.
    void ShowSourceImage(const QString& path) override;

    int DisplayMode() const;
    QWidget* TabPane() const;
    // The left pane, whose calendar follows changes of the items.
    IFolderPane* FolderPane() const { return m_folderPane.get(); }
    CDataShowPane* DataPane() const { return m_dataPane; }
    QWidget* PreviewPane() const;
    QWidget* SourceImagePane() const;

    // The day the calendar has selected (today until the calendar sets one).
    QDate CalendarSelectedDay() const override { return m_calendarDay; }
    void SetCalendarSelectedDay(const QDate& day) { m_calendarDay = day; }
    // Shows the similarity bar, the strength bar or neither (both false).
    void ShowThresholdBars(bool similarity, bool strength) override;

    // IDataPaneHost: the left pane's calendar follows the data pane.
    void LeaveCalendar() override;
    void RenewCalendarDays(bool clearShades, bool selectedDayShade) override;

signals:
    // The check of a folder against the disk that followed the latest
    // selection has ended: its rows are written, its side files done, its box
    // shown and the folder shown as it found it. A check left behind by a later
    // selection ends without it.
    void folderCheckEnded();
    // That check has begun to wait for another writer of the album (a command
    // that holds it in a transaction of its own): it reads and writes nothing
    // more until the writer is through, and then starts over.
    void folderCheckWaitsForWriter();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FollowContext();
    // The tree in use: one set by SetTree, else the left pane's.
    IDesktopTree* ActiveTree() const;
    void ShowFolder(const FolderData& record);
    // The folder check of a folder shown before it was checked: after the first
    // paint with the pictures (at the latest after kFolderCheckLatestMs), unless
    // another folder was chosen since. The disk is read on a worker and the rows
    // changed a slice at a time, so that the window keeps answering; what the
    // check removed and added reaches the views as item changes.
    // The album's own writes left by the start-up's open come first; without
    // checkFolder they alone.
    void CheckFolderAfterPaint(const FolderData& record, bool checkFolder);
    bool OnUpdateSort(CCmdUI& ui) const;
    // The view's rows of the command registry: display modes, captions, sorts,
    // selection and the preview switch.
    void RegisterViewCommands();
    // The print command: the selected printable items become the frame's work
    // list, the print dialog runs over it, and the list is emptied again.
    void OnPrint();
    void SaveSettings();

    IBrowserFrame& m_frame;
    // Made first: the panes write to it and follow it.
    std::unique_ptr<CBrowserContext> m_context;
    // Made with the view, as its layout may run while the panes are made.
    std::unique_ptr<CMainViewPanes> m_panes;
    // The left pane with the album tree, made by the folder-pane seam.
    std::unique_ptr<IFolderPane> m_folderPane;
    QWidget* m_tabPane = nullptr;
    CDataShowPane* m_dataPane = nullptr;
    CPreviewPane* m_previewPane = nullptr;
    CSourceImagePane* m_sourceImagePane = nullptr;
    // Made with the viewer window, after the preview pane.
    std::unique_ptr<CViewerModeSwitch> m_viewerSwitch;
    std::unique_ptr<CBrowserCommands> m_browserCommands;
    std::unique_ptr<CFolderRefresh> m_refresh;
    std::unique_ptr<IDesktopTree> m_tree;

    TreeNode m_hSelectedNode = 0;
    int m_bAlbumSelected = 0;
    bool m_bFolderCheck = true;
    quint64 m_treeSelections = 0;
    // Set once the folder check of the last selection is no longer wanted (a
    // later selection): its scan on a worker stops where it is.
    std::shared_ptr<std::atomic<bool>> m_folderCheckSuperseded;
    int m_AutoSort = 0;
    int m_KankyoShowFontSize = 100;
    QDate m_calendarDay = QDate::currentDate();
};
