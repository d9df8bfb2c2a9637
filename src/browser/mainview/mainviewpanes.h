#pragma once
// The main view's panes in the browser: where the two separators stand, the
// preview pane's switch, the drag of a separator with its tracking lines, and
// the threshold bar of a search result over the data pane. The places and the
// switch are read from the profile when the view is made and written back when
// it goes. The main view owns it and lays its panes out through it.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <Qt>

class CMainView;
class CTrackingOverlay;
class IBrowserFrame;

class CMainViewPanes : public QObject
{
public:
    // Watches the view's mouse for the separators' drags.
    CMainViewPanes(CMainView& view, IBrowserFrame& frame);

    void SaveSettings() const;
    // Places the browser's panes for a client size of cx x cy; with
    // keepPosition the separators stay where they are as far as they can.
    void Layout(int cx, int cy, bool keepPosition);

    int SeparatePos1() const { return m_SeparatePos1; }
    int SeparatePos2() const { return m_SeparatePos2; }
    int SavedSeparatePos() const { return m_nSavedSeparatePos; }
    bool IsPreviewPaneShown() const { return m_ShowPreviewPane != 0; }
    // Shows or hides the preview pane: the horizontal separator goes to the
    // bottom and comes back where it was.
    void TogglePreviewPane();

    // Hit tests of the separators, in client coordinates.
    bool OnVerticalSeparator(const QPoint& p) const;
    bool OnHorizontalSeparator(const QPoint& p) const;
    // The cursor shape for a client point.
    Qt::CursorShape CursorAt(const QPoint& p) const;

    // Shows the similarity bar, the strength bar or neither (both false).
    void ShowThresholdBars(bool similarity, bool strength);
    bool IsSimilarityBarShown() const { return m_bSimilarityBar; }
    bool IsStrengthBarShown() const { return m_bStrengthBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceThresholdBars();
    int RowHeight() const;
    QRect VerticalTrackRect(int x) const;
    QRect HorizontalTrackRect(int y) const;
    // The mouse on the view; false leaves the event to the view.
    bool MousePress(const QPoint& p);
    void MouseMove(const QPoint& p);
    bool MouseRelease();

    CMainView& m_view;
    IBrowserFrame& m_frame;
    CTrackingOverlay* m_overlay = nullptr;
    int m_SeparatePos1 = 230;
    int m_SeparatePos2 = 227;
    int m_nSavedSeparatePos = 227;
    int m_ShowPreviewPane = 1;
    bool m_bSimilarityBar = false;
    bool m_bStrengthBar = false;
    bool m_bDragging = false;
    int m_nDragX = 0; // 0: the vertical separator is not dragged
    int m_nDragY = 0; // 0: the horizontal separator is not dragged
};
