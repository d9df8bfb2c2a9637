#pragma once
// What the user does to the thumbnail view with the mouse and the keys: clicks
// that toggle a cell, the keys that move the selection, the rubber band drawn
// on the background, the drag of the selected cells with its outlines and drop
// target, and the focus timer that hands a new selection to the preview. The
// selection itself is the browser context's: this writes to it and answers
// from it, clipped to the cells the view shows. The view owns it, hands it its
// mouse and key events and lets it draw its overlay over the cells.
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <vector>

class CDataThumbWnd;
class IThumbPaneHost;
class QMouseEvent;
class QPainter;

class CThumbInput
{
public:
    CThumbInput(CDataThumbWnd& view, IThumbPaneHost& pane);

    // ---- the selection (the context's, as far as the view has cells) ----
    bool IsIndexSelected(int index) const;
    void SetIndexSelected(int index, bool selected);
    // The selected indices in ascending order.
    std::vector<int> SelectedIndices() const;
    int GetFirstSelected() const;
    void SelectAll();
    void SelectNone();
    // That cell alone selected, the focus timer restarted for the preview.
    void SelectOnly(int index);
    int FocusIndex() const { return m_nFocusIndex; }
    // Makes the cell of that index the focused one (an index without a cell
    // changes nothing).
    void SetFocusIndex(int index);
    bool IsFocusTimerActive() const { return m_focusTimer.isActive(); }
    void StopFocusTimer() { m_focusTimer.stop(); }

    // ---- keys ----
    // A key pressed (1) or released (2).
    void OnKey(int pressOrRelease, int key);
    // The preview's wheel and keys: the next (Right) or previous (Left) cell, the
    // first (Home) or the last (End) becomes the only selected one, scrolled into
    // view; with nothing selected the first cell, whatever the key.
    void MoveSelectionBy(int key);

    // ---- the mouse ----
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    void MouseDoubleClick(QMouseEvent* event);

    // ---- band and drag ----
    bool IsBandActive() const { return m_bBandActive; }
    QRect BandRect() const;
    // Runs the drag of the selected cells from a client point; what it dropped.
    int BeginCellDrag(int x, int y);
    // Items of the program's own kind dragged over the view: outlines and drop
    // target follow; always 0 (no drop).
    int DragOver(const QPoint& clientPoint);
    void DragLeave();
    int DropTarget() const { return m_nDropTarget; }
    // Whether something is drawn over the cells that a scroll must redraw.
    bool HasOverlay() const { return m_bBandActive || m_bFeedbackShown; }
    // The drop target's frame, the drag outlines and the band over the cells.
    void PaintOverlay(QPainter& painter) const;

    // ---- the cells changed under it ----
    // Every cell went: nothing is pressed, focused or targeted any more.
    void CellsParked();
    // Cells first..last went or came (count of them): the indices held follow.
    void CellsRemoved(int first, int last);
    void CellsInserted(int first, int count);

private:
    void OnFocusTimer();
    void CellLeftPress(int index, const QPoint& point);
    void CellLeftRelease(int index);
    void BandMove(const QPoint& point);
    void BandEnd();

    CDataThumbWnd& m_view;
    IThumbPaneHost& m_pane;
    int m_nFocusIndex = -1;
    QTimer m_focusTimer;
    // The band: its anchor in content coordinates, its moving corner in
    // client coordinates.
    bool m_bBandActive = false;
    QPoint m_bandAnchor;
    QPoint m_bandPoint;
    // The drag's outlines, where they were taken and where they are drawn.
    std::vector<QRect> m_feedback;
    bool m_bFeedbackShown = false;
    QPoint m_dragOrigin;
    QPoint m_feedbackPoint;
    int m_nDropTarget = -1;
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
};
