#pragma once
// The thumbnail view of the data pane (display modes 2 to 5): every element of
// g_ItemArray as one light cell, laid out in rows, ordered by the sort commands,
// scrolled, selected with the mouse and the keys. Cells are no widgets: the view
// paints the cells that meet the exposed rectangle, found through a spatial index
// that each layout rebuilds and that the hit tests use too. Cell i always shows
// g_ItemArray element i; whatever reorders or removes cells does the same to the
// array in the same step and renumbers.
//
// The view holds the cells, paints them and follows the item list; where they
// stand and the scrolling are its Layout(), what the mouse and keys do to them
// and to the context's selection its Input(), the title's in-place edit its
// TitleEdit(), the context menus and their commands its Menus().
#include "browser/thumbpane/thumbinput.h"
#include "browser/thumbpane/thumbmenus.h"
#include "browser/thumbpane/thumbsort.h"
#include "browser/thumbpane/thumbtitleedit.h"
#include "browser/thumbpane/thumbviewlayout.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class IThumbPaneHost;
class CDlgDeshakStrength;
class CDlgSimrelSimilarity;
class CThumbCell;

struct ItemData;
struct ItemPlace;
struct ThumbData;

class CDataThumbWnd : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit CDataThumbWnd(IThumbPaneHost& pane, QWidget* parent = nullptr);
    ~CDataThumbWnd() override;

    IThumbPaneHost& DataPane() const { return m_pane; }
    CThumbViewLayout& Layout() { return m_layout; }
    CThumbInput& Input() { return m_input; }
    CThumbTitleEdit& TitleEdit() { return m_titleEdit; }
    CThumbMenus& Menus() { return m_menus; }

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
    int CellCount() const { return int(m_active.size()); }
    int SpareCount() const { return int(m_spare.size()); }
    CThumbCell* Cell(int index) const;
    // The cells in index order.
    const std::vector<CThumbCell*>& Cells() const { return m_active; }
    // Whether the cells follow the item list one to one (the view is the
    // active one and holds a cell per entry).
    bool FollowsItems() const;
    // Puts the cells in that order (order[i]: the old index of the new cell i)
    // and renumbers them.
    void ReorderCells(const std::vector<int>& order);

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
    // Room out of the view's scrolled area where a threshold bar stands, so
    // that no cell is ever under the bar: a band of that height under the
    // cells, or a strip of that width at their right.
    void SetBarRoom(int bottomBand, int rightStrip);
    int BottomBand() const { return viewportMargins().bottom(); }
    int RightStrip() const { return viewportMargins().right(); }
    // Destroys both bars, each writing its value to the profile.
    void DestroyThresholdBars();

    // ---- stacks and single-item refresh (datathumbwnd_stacks.cpp) ----
    // One stack of the selected items, at the place and with the title of the
    // first of them in reading order.
    void MakeStack();
    // Takes the shown page out of the stack at index; a stack of two pages is
    // dissolved.
    void ReleasePage(int index);
    void DissolveTwoPageStack(int index);
    void ReleaseAllPages(int index);
    void UpdateItemThumbnail(int index);
    void RereadItem(int index);
    void RepaintItem(int index);
    // The arrangement after entries came and went with places given: the
    // entries' cells stand at their places (with placeUnplaced, the cells that
    // stand nowhere yet go in rows below the placed ones), then the view is
    // laid out again by where its cells stand (in a row mode or with the
    // automatic sort) or takes its extent from them, and the count is shown.
    void ArrangeAtPlaces(const std::vector<ItemPlace>& places, bool placeUnplaced);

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
    // Reads now what the cells in sight still lack, as the fetch after a paint
    // would: the next paint then shows them whole.
    void FetchInSight();
    // Work that can wait for the user's first look: each call's done runs
    // once, queued, after the first paint that finds every visible cell with
    // its picture, in the order of the calls; those that come while the
    // pending ones run wait for the next such paint. A view not shown paints
    // nothing to wait for: there done runs from the event loop at once.
    void CallAfterPictures(std::function<void()> done);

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
    void OnEntriesRemoved(int first, int last);
    void OnEntriesInserted(int first, int last);
    void OnEntriesChanged(int first, int last, const QList<int>& roles);
    // Parks the cells first..last and takes them out of the list.
    void RemoveCells(int first, int last);
    // Gives the cells from `from` on the indices of their places.
    void Renumber(int from = 0);
    bool SpreadStackPages(int index, bool shownAside, std::vector<qint32>* pages, qint32* shown);
    void Park(CThumbCell* cell);
    void QueueFetch(CThumbCell* cell);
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
    QFont m_fontBold, m_fontNormal, m_fontUnderlined;
    std::vector<CThumbCell*> m_pending;
    std::vector<std::function<void()>> m_afterPictures;
    bool m_bFetchQueued = false;
    std::deque<CThumbCell*> m_pictureOrder;
    qint64 m_nPictureBytes = 0;
    std::unique_ptr<CDlgSimrelSimilarity> m_dlgSimilarity;
    std::unique_ptr<CDlgDeshakStrength> m_dlgStrength;
    // The parts; they reach the cells and the bars through the view, so they
    // come after what they read.
    CThumbViewLayout m_layout;
    CThumbInput m_input;
    CThumbTitleEdit m_titleEdit;
    CThumbMenus m_menus;
};
