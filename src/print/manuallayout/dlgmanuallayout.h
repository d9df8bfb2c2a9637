#pragma once
// The print dialog's full-window view of its pages, in three modes with one
// window: the preview ("印刷プレビュー": page through, zoom, print), the manual
// layout ("手動レイアウト": move and resize the parts of a page with the mouse,
// change their drawing order, save and load layouts) and the calendar setting
// ("カレンダー設定": the manual layout while the pattern is the calendar).
//
// The window holds no parts of its own: parts, drawing order and settings are
// the print dialog's, changed in place; the print dialog keeps a snapshot and
// restores it when the run ends cancelled. Each modal run starts afresh from
// OnInitDialog. Selection handles and the drag frame are marks inverted over the
// printing control's preview, gone when the preview is refreshed.
#include "platform/ui/dialogbase.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <array>

class CDlgPrint;
class CVSPrinter;
class QAbstractButton;
class QMenu;
struct PrintLayoutFile;

enum : int {
    IDC_ML_PREV_PAGE = 1083,
    IDC_ML_NEXT_PAGE = 1084,
    IDC_ML_ZOOM_TOGGLE = 1085,
    IDC_ML_ZOOM_MENU = 1086,
    IDC_ML_PRINT = 1087,
    IDC_ML_TO_FRONT = 1088,
    IDC_ML_TO_BACK = 1089,
    IDC_ML_CONTROL = 1090,
    IDC_ML_SAVE = 1191,
    IDC_ML_LOAD = 1192,
    IDC_ML_STYLE = 1193,
    IDC_ML_HOLIDAYS = 1324,
};

class CDlgManualLayout : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgManualLayout(CDlgPrint& print);
    ~CDlgManualLayout() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Lets the window's events through, then reports the cancel flag once.
    bool CheckCancel();
    // Draws the page on the control; a page whose pictures are not loaded yet
    // is drawn progressively, the window staying live.
    void ShowPage(int page);
    void UpdateButtons(bool enable);
    void StepPage(int direction);
    void OnPrevPage() { StepPage(-1); }
    void OnNextPage() { StepPage(+1); }
    void OnZoomToggle();
    // The zoom menu as it opens, its item of the present zoom checked.
    QMenu* ZoomMenu();
    void OnZoomMenu();
    void OnZoomChanged();
    void OnPrintButton();
    void OnBringToFront() { ChangeDrawOrder(false); }
    void OnSendToBack() { ChangeDrawOrder(true); }
    void OnStyle();
    void OnHolidays();

    // ---- part editing (manual layout, index and album patterns)
    void OnPreviewMouseDown(int button, Qt::KeyboardModifiers mods, QPointF twips);
    void OnPreviewMouseMove(int buttons, Qt::KeyboardModifiers mods, QPointF twips);
    void OnPreviewMouseUp(int button, Qt::KeyboardModifiers mods, QPointF twips);
    void OnPreviewDblClick();
    bool HitTestPart(double x, double y, int* position, int* kind) const;
    void DrawSelectionHandles(int position);
    void ChangeDrawOrder(bool toBack);
    int TwipsToPixelX(double v) const;
    int TwipsToPixelY(double v) const;

    // ---- layout files
    void SaveLayoutCsv();
    void LoadLayoutCsv();
    // Applies a layout read from a file; false when it stopped on an error
    // (after its message).
    bool ApplyLoadedLayout(const PrintLayoutFile& layout);

    CVSPrinter& Control() const { return *m_control; }
    QAbstractButton* Button(int id) const;

    // Set by the print dialog before each run: 0 preview, else layout.
    int m_nMode = 0;
    int m_bReady = 0;
    // Editing state: 0 idle, 1 pressed on a part, 2 moving, 3 pressed on a
    // handle, 4 resizing.
    int m_nDragState = 0;
    QPointF m_ptPress, m_ptLast;
    int m_nSelPos = -1;
    int m_nSelKind = 0;
    int m_nHandle = 0;
    std::array<QRect, 4> m_rcHandles{};
    QRect m_rcDrag;
    QRect m_rcFrame;
    QSize m_szFrame;
    int m_nPage = 1;
    int m_bCancel = 0;
    int m_bHolidayChanged = 0;
    // The file a layout is saved to or loaded from.
    QString m_strPath;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool Calendar() const;
    bool LayoutEditing() const;
    bool SelectionOnPage() const;
    void PlaceControl();
    void LayOutButtons();
    void RedrawCurrentPage();
    double PageScale() const;
    QSize FrameThickness() const;
    QRect ToPixels(const QRect& twips) const;
    void DrawFrame(const QRect& twips);
    bool PartRect(int position, int kind, double* l, double* t, double* w, double* h) const;

    CDlgPrint& m_print;
    CVSPrinter* m_control = nullptr;
    QMenu* m_zoomMenu = nullptr;
    int m_timer = 0;
    bool m_bLoading = false;
};
