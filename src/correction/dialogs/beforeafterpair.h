#pragma once
// The before/after pair of the effect and manual correction dialogs: the
// untouched picture in "処理前" above the corrected preview in "処理後", both
// held at full size and shown at one zoom and one part of the picture. Zooming
// and scrolling only change the controls' display and clip rectangles: the
// panes never resample the picture.
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

class CLeadEx;
class QGroupBox;
class QPushButton;

class CBeforeAfterPair : public QWidget
{
    Q_OBJECT
public:
    enum {
        IDC_BEFORE_GROUP = 1099,
        IDC_AFTER_GROUP = 1100,
        IDC_BEFORE = 1101,
        IDC_AFTER = 1102,
        IDC_ZOOM_IN = 1247,
        IDC_ZOOM_OUT = 1248,
        IDC_ZOOM_100 = 1425,
        IDC_ZOOM_FIT = 1426,
    };

    // Each group box is paneSize large; the buttons run along the top. The
    // panes stand one above the other, or side by side.
    explicit CBeforeAfterPair(
        QWidget* parent = nullptr, QSize paneSize = QSize(360, 250), bool sideBySide = false);
    ~CBeforeAfterPair() override;

    // Loads the work list's item at m_nCurrentIndex into both panes at the fit
    // zoom. false when the item or its file is missing; a file that cannot be
    // decoded still gives true, with empty panes.
    bool LoadCurrentPicture(const std::vector<quint32>& workItems);
    // Shows a copy of the picture another control holds (0: none) in both
    // panes at the fit zoom.
    void ShowPicture(qint32 handle);
    // Shows both panes at that zoom.
    void RenderZoom(double zoom);
    // Enables the zoom buttons for that zoom.
    void UpdateZoomButtons(double zoom);
    void OnZoomIn();
    void OnZoomOut();
    void OnZoom100();
    void OnZoomFit();

    CLeadEx& Before() const { return *m_before; }
    CLeadEx& After() const { return *m_after; }
    QPushButton* ZoomButton(int id) const;

    // The members of the pair.
    int m_nCurrentIndex = 0;
    int m_bLoadFailed = 0;
    double m_fPictureWidth = 0, m_fPictureHeight = 0;
    double m_fReferenceWidth = 0;
    double m_fFitZoom = 1.0;
    double m_fZoom = 1.0, m_fPrevZoom = 1.0;
    double m_fFitWidth = 0, m_fFitHeight = 0;
    QRect m_rcBefore, m_rcAfter;
    bool m_bFitDisplay = true;
    bool m_bHScroll = false, m_bVScroll = false;

    // The dialog's hooks: the focus goes to its overwrite button after a zoom
    // change (except inside the zoom range outside the fit display); and the
    // calendar view greys its save-as button.
    std::function<void()> focusOverwrite;
    std::function<void()> disableSaveAs;
    bool m_bCalendarView = false;

    // Mouse handlers of the two controls (window pixels; button 1 is the left).
    void OnPress(CLeadEx& control, short button, float x, float y);
    void OnMove(CLeadEx& control, float x, float y);
    void OnRelease(short button);
    // Event 3: the other control follows a scroll made on this one.
    void OnScrolled(CLeadEx& control);

private:
    // Fits the before pane's picture and copies it into the after pane.
    void FitLoadedPicture();
    void PlaceControls(double sw, double sh, double w, double h);

    QGroupBox* m_beforeBox;
    QGroupBox* m_afterBox;
    std::unique_ptr<CLeadEx> m_before;
    std::unique_ptr<CLeadEx> m_after;
    bool m_bDragging = false;
    QPointF m_pressPoint;
    int m_nDragLeft = 0, m_nDragTop = 0, m_nDragWidth = 0, m_nDragHeight = 0;
    bool m_bSyncing = false;
};
