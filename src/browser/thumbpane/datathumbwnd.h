#pragma once
// The thumbnail view of the data pane (display modes 2 to 5): every element of
// g_ItemArray as one light cell, laid out in rows, ordered by the sort commands,
// scrolled, selected with the mouse and the keys. Cells are no widgets: the view
// paints the cells that meet the exposed rectangle, found through a spatial index
// that each layout rebuilds and that the hit tests use too. Cell i always shows
// g_ItemArray element i; whatever reorders or removes cells does the same to the
// array in the same step and renumbers.
#include "browser/thumbpane/thumblayout.h"
#include "browser/thumbpane/thumbsort.h"
#include "shell/commands/commandregistry.h"
#include "shell/controls/titleedit.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QItemSelection>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class IThumbPaneHost;
class CDlgDeshakStrength;
class CDlgSimrelSimilarity;
class CThumbCell;

class QMenu;
struct ItemData;
struct ThumbData;

class CDataThumbWnd : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit CDataThumbWnd(IThumbPaneHost& pane, QWidget* parent = nullptr);
    ~CDataThumbWnd() override;

    IThumbPaneHost& DataPane() const { return m_pane; }

    // ---- fonts ----
    // Size in tenths of a point.
    void SetCaptionFonts(int size);
    const QFont& NormalFont() const { return m_fontNormal; }
    const QFont& UnderlinedFont() const { return m_fontUnderlined; }
    const QFont& BoldFont() const { return m_fontBold; }

    // ---- the cell pool ----
    int AddCell(int index, const ThumbData* thumb, int width, int height, int x, int y, int flag);
    void SetupCell(int index, const ThumbData* thumb, int width, int height, int x, int y, int flag);
    void ParkAllCells();
    // 1 when index is no active cell, else 0 (the caller removes the array entry).
    int RemoveCell(int index);
    // Removes the g_ItemArray entries; the cells follow. Returns 0.
    int RemoveItems(const std::vector<int>& indices);
    void Renumber();
    int CellCount() const { return int(m_active.size()); }
    int SpareCount() const { return int(m_spare.size()); }
    CThumbCell* Cell(int index) const;
    // The cell under a client point, skipping selected cells; -1 when none.
    int CellFromPoint(const QPoint& clientPoint) const;
    // The cell under a client point whatever its state; -1 when none.
    int HitCell(const QPoint& clientPoint) const;

    // ---- layout and scrolling ----
    void Relayout(int kind, bool resetScroll);
    void SortCells(int kind);
    // The in-place edit of the cell's title, and its end (cancelled: Esc).
    void BeginTitleEdit(int index);
    void EndTitleEdit(bool cancelled);
    CTitleEdit* TitleEdit() const { return m_titleEdit; }
    void UpdateExtents(bool resetScroll);
    void SetScrollSizes(bool resetScroll, int contentWidth, int contentHeight);
    // A scroll command (codes of the scroll messages) on one bar.
    void OnScroll(Qt::Orientation orientation, int code, int thumb);
    void ScrollIntoView(int index);
    QPoint ScrollOffset() const { return QPoint(m_nScrollX, m_nScrollY); }
    bool IsWideLayout() const { return m_bWideLayout; }
    int BarExtent() const;
    // The bar's Windows-style maximum (content + 2) and page.
    int BarMaximum(Qt::Orientation o) const { return o == Qt::Horizontal ? m_nMaxX : m_nMaxY; }
    int WheelStep(int delta) const;

    // ---- selection ----
    // The view draws the browser context's selection and writes to it; the
    // indices answered here are the context's, in ascending order.
    bool IsIndexSelected(int index) const;
    void SetIndexSelected(int index, bool selected);
    int GetSelectedIndices(int* out, int capacity) const;
    std::vector<int> SelectedIndices() const;
    int GetFirstSelected() const;
    void SelectAll();
    void SelectNone();
    void SelectOnly(int index);
    int IsSelectedOfKind(unsigned mask) const;
    int FocusIndex() const { return m_nFocusIndex; }
    // Makes the cell of that index the focused one (an index without a cell
    // changes nothing).
    void SetFocusIndex(int index);
    bool IsFocusTimerActive() const { return m_focusTimer.isActive(); }
    void StopFocusTimer() { m_focusTimer.stop(); }

    // ---- keys, band, drag, messages ----
    void OnKey(int pressOrRelease, int key);
    // The preview's wheel and keys: the next (Right) or previous (Left) cell, the
    // first (Home) or the last (End) becomes the only selected one, scrolled into
    // view; with nothing selected the first cell, whatever the key.
    void MoveSelectionBy(int key);
    bool IsBandActive() const { return m_bBandActive; }
    QRect BandRect() const;
    int BeginCellDrag(int x, int y);
    int DragOver(const QPoint& clientPoint);
    void DragLeave();
    int DropTarget() const { return m_nDropTarget; }
    // WM_USER+20: open the item.
    void OpenItem(int index);
    // The threshold of a search result changed (10 similarity, 11 strength): the
    // result is loaded again with it.
    void Refilter(int kind);
    // The two threshold bars the pane holds; the main view makes them its
    // children and shows one of them for a search result. Each change of a bar
    // filters the shown search result again (queued, as the bar's notice).
    CDlgSimrelSimilarity& SimilarityBar() const { return *m_dlgSimilarity; }
    CDlgDeshakStrength& StrengthBar() const { return *m_dlgStrength; }
    // The bars' thresholds: the similarity in percent as typed, the strength.
    int SimilarityValue() const;
    int StrengthValue() const;
    // Destroys both bars, each writing its value to the profile.
    void DestroyThresholdBars();
    // The sorts of the background menu and the main menu.
    void OnCommand(int id);

    // The background menu at a client point, with its entries set; null when none
    // opens. The caller runs it.
    std::unique_ptr<QMenu> BuildPaneMenu();
    // The single-item menu of cell `index`; the target index is written.
    std::unique_ptr<QMenu> BuildCellMenu(int index, int* target);
    // Runs a menu at a global point (tests replace it to look at the menu).
    std::function<void(QMenu&, const QPoint&)> m_runMenu;
    // The index the cell menu's commands act on.
    int MenuTarget() const { return m_nMenuTarget; }

    // ---- stacks and single-item refresh (datathumbwnd_stacks.cpp) ----
    // One stack of the selected items, at the place and with the title of the
    // first of them in reading order.
    void MakeStack();
    // Takes the shown page out of the stack at index; a stack of two pages is
    // dissolved.
    void ReleasePage(int index);
    void DissolveTwoPageStack(int index);
    void ReleaseAllPages(int index);
    // Places the cells without a stored position in rows below the others.
    void PlaceUnplacedCells();
    void UpdateItemThumbnail(int index);
    void RereadItem(int index);
    void RepaintItem(int index);

    // ---- the cells' services ----
    void InvalidateContent(const QRect& contentRect);
    void RepaintCell(int index);
    // A cell holds a picture now; the view drops the pictures of cells long out
    // of sight to keep within its memory budget.
    void NotePicture(CThumbCell* cell);
    // A cell let its picture go.
    void PictureDropped(qint64 bytes);
    qint64 PictureBytes() const { return m_nPictureBytes; }
    // Runs the after-paint fetch of the cells that need it now (tests, and the
    // benchmark's first paint).
    void FetchPending();
    bool HasPendingFetch() const { return !m_pending.empty(); }
    // Runs done once, queued, after the first paint that finds every visible
    // cell with its picture (work that can wait for the user's first look);
    // a later call replaces an earlier one that has not run.
    void CallAfterPictures(std::function<void()> done);
    // The content rectangles of the cells, as indexed.
    const ThumbSpatialIndex& SpatialIndex();
    // Marks the index stale after a cell moved.
    void CellMoved() { m_bIndexDirty = true; }

signals:
    // Every paint of the viewport (the benchmark waits for the first).
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Following the item list: cells go, come and move with their entries while
    // this view is the active one and its cells match the entries one to one.
    bool FollowsItems() const;
    void OnEntriesRemoved(int first, int last);
    void OnEntriesInserted(int first, int last);
    void OnEntriesChanged(int first, int last, const QList<int>& roles);
    void OnEntriesReordered(const std::vector<int>& order);
    void ReorderCells(const std::vector<int>& order);
    bool SpreadStackPages(int index, bool shownAside, std::vector<int>* added, int* shown);
    void Park(CThumbCell* cell);
    void OnBarAction(Qt::Orientation orientation, int action);
    void RebuildIndex();
    void QueueFetch(CThumbCell* cell);
    void OnFocusTimer();
    // The context's selection changed: the cells that changed are drawn again.
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void CellLeftPress(int index, const QPoint& point);
    void CellLeftRelease(int index);
    void CellRightRelease(int index, const QPoint& globalPoint);
    void ShowPaneMenu(const QPoint& globalPoint);
    // What the background menu's enabling reads.
    struct PaneMenuState {
        bool nodeSet = false, readOnly = false, search = false, rootOrNone = false, albumFolder = false;
        int searchKind = 0, sortId = 0, mode = 0, cells = 0, selected = 0, pictures = 0, picture = -1;
    };
    PaneMenuState PaneMenuNow() const;
    // The cell menu's enabling of one of its commands, and the rows of the
    // pane's own commands in the command registry.
    CommandRule CellRule(int id);
    void RegisterCommands();
    void QueueFrameCommand(int id);
    void BandMove(const QPoint& point);
    void BandEnd();
    void ReloadForSort(bool withCalendarFilter);
    void FinalArrangement();
    // The stack entry at index (the stack's record) with its page shown.
    bool ReadStackEntry(qint32 stackNo, ItemData& stack, ThumbData& thumb);

    // A new cell, from the blocks it is made in: a big folder's cells cost a
    // few allocations of the heap, not one each.
    CThumbCell* MakeCell();
    struct CellBlock {
        std::unique_ptr<std::byte[]> memory;
        size_t used = 0;
    };
    static constexpr size_t kCellsPerBlock = 256;

    IThumbPaneHost& m_pane;
    std::vector<CellBlock> m_cellBlocks;
    std::vector<CThumbCell*> m_active;
    std::vector<CThumbCell*> m_spare;
    QPointer<CTitleEdit> m_titleEdit;
    int m_nTitleEditIndex = -1;
    int m_nScrollX = 0;
    int m_nScrollY = 0;
    int m_nMaxX = 0;
    int m_nMaxY = 0;
    QFont m_fontBold, m_fontNormal, m_fontUnderlined;
    std::vector<QRect> m_feedback;
    bool m_bFeedbackShown = false;
    QPoint m_dragOrigin;
    QPoint m_feedbackPoint;
    int m_nDropTarget = -1;
    bool m_bBandActive = false;
    QPoint m_bandAnchor; // content coordinates
    QPoint m_bandPoint; // client coordinates
    bool m_bWideLayout = false;
    bool m_bScrollGuard = false;
    int m_nFocusIndex = -1;
    int m_nMenuTarget = -1;
    QTimer m_focusTimer;
    ThumbSpatialIndex m_index;
    bool m_bIndexDirty = true;
    std::vector<CThumbCell*> m_pending;
    std::function<void()> m_afterPictures;
    bool m_bFetchQueued = false;
    std::deque<CThumbCell*> m_pictureOrder;
    qint64 m_nPictureBytes = 0;
    // Left press on a cell waiting for the drag distance or the release.
    int m_nPressCell = -1;
    QPoint m_pressPoint;
    bool m_bDragStarted = false;
    // Whether the pressed cell was selected before the press: a plain click
    // toggles it.
    bool m_bPressWasSelected = false;
    int m_nDragEffect = 0;
    // The cell whose right button is held (-1 none).
    int m_nRightCell = -1;
    std::unique_ptr<CDlgSimrelSimilarity> m_dlgSimilarity;
    std::unique_ptr<CDlgDeshakStrength> m_dlgStrength;
};
