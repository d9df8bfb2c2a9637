#pragma once
// The window of the viewer that shows the picture: in view mode fitted to the
// screen (never enlarged) with the item's annotations drawn in; in the edit modes
// at a zoom step with scroll bars, tool modes and an undo level. It owns the
// picture control and its undo copy; the viewer loads the picture and calls
// ResetView.
#include "platform/imaging/annotationdata.h"
#include "platform/imaging/leadex.h"

#include <QLineF>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class CAnnotationEditor;
class CDlgDrawSetting;
class QMenu;
class QPainter;

// What the canvas asks of the window it lives in.
class ICanvasHost
{
public:
    virtual ~ICanvasHost() = default;
    // 0 view, 1 edit, 2 standby-image maker, 3 icon maker.
    virtual int ViewerMode() const = 0;
    // The slideshow's state (1 forward, 2 backward play with the effect).
    virtual int SlideshowState() const = 0;
    // true once after a slideshow started: the effect's repaint is skipped.
    virtual bool TakeFirstStep() = 0;
    // The item whose stored annotations view mode draws into the picture.
    virtual qint32 OpenedItemNo() const = 0;
    // The canvas asks its host to take the display effects again.
    virtual void RequestEffects() = 0;
    // The wheel over a picture that needs no scrolling steps to the next (+1) or
    // previous (-1) item.
    virtual void StepItem(int /*delta*/) { }
    // The drawing-settings bar whose choices the drawing tools use; none: the
    // frame's stored values of the tool.
    virtual const CDlgDrawSetting* DrawSettings() const { return nullptr; }
    // The folder of the item shown (for nothing but the user's orientation).
    virtual QString ItemFolder() const { return QString(); }
};

class CImageCanvas : public QWidget
{
    Q_OBJECT
public:
    // Tool modes.
    enum ToolMode : int {
        TM_DRAG = 1,
        TM_ZOOM = 3,
        TM_COPY = 4,
        TM_TRIM = 5,
        TM_FREEHAND = 6,
        TM_LINE = 7,
        TM_ELLIPSE = 8,
        TM_RECTANGLE = 9,
        TM_INVERT = 10,
        TM_REDEYE = 11,
        TM_MOSAIC = 12,
        TM_STANDBY = 13,
        TM_ICON = 14,
        TM_ANN_SELECT = 20,
        TM_ANN_MEMO = 21,
        TM_ANN_MARKER = 22,
        TM_ANN_FILL = 23,
        TM_ANN_ARROW = 24,
        TM_ANN_URL = 25,
    };
    // Status-bar panes the canvas writes.
    enum Pane : int { PANE_PROMPT = 0, PANE_SIZE = 2100, PANE_ZOOM = 2104, PANE_SELECTION = 2105 };

    explicit CImageCanvas(ICanvasHost* host, QWidget* parent = nullptr);
    ~CImageCanvas() override;

    CLeadEx& Picture() { return m_lead; }
    CLeadEx& UndoPicture() { return m_undo; }
    // Loads a picture file into the picture control (native depth, first
    // page), the prompt line telling of the load while it runs; the control's
    // result.
    short LoadPicture(const QString& path);

    // A new picture: gesture, modified, selection and undo states cleared, zoom
    // back to actual size, then fitted to the window.
    void ResetView();
    // Lets go of the picture, its undo copy and the loaded picture of view mode
    // (the viewer is left; the next item is read again).
    void ReleasePicture();
    void SetToolMode(int command);
    struct CommandState {
        bool enabled = false;
        bool checked = false;
    };
    CommandState OnUpdateToolCommand(int command) const;
    void OnEditCommand(int command);
    CommandState OnUpdateEditCommand(int command) const;
    // One step in (+1) or out (-1), anchored at a point of the control's window
    // when anchor is set. false when refused (with a beep).
    bool StepZoom(int delta, bool anchor = false, QPoint point = QPoint());
    void UpdateStatusPanes();
    // Copies the slideshow's display effects into the control and repaints it.
    void ApplyDisplayEffects();

    // Where the picture as it is now lies in the picture as it was loaded: the
    // top-left corner of what the trims kept (it follows the undo level).
    QPoint TrimOrigin() const { return m_trimOrigin; }

    // One undo level.
    void SaveUndo(bool geometry);
    void ClearUndo() { m_nUndoState = 0; }
    // The undo level ends and its copy of the picture goes.
    void DropUndo();
    void ToggleUndo();

    // The annotations being edited over the picture.
    CAnnotationEditor& AnnotationEditor() const { return *m_annotations; }
    // The picture's context menu (zoom in and out at the point).
    QMenu* ImageMenu() const { return m_imageMenu; }

    // The zoom tool's repeat (every 10 ms while a button is held) and the region
    // gestures' timer (every 20 ms: the size shown, the ratio, auto-scroll).
    QTimer& RepeatTimer() { return m_repeatTimer; }
    QTimer& RegionTimer() { return m_regionTimer; }
    // The cursor id shown over the control now (0: the ordinary arrow).
    int CursorId() const { return m_nCursorId; }
    // The last mouse position (screen) the full-screen bar was hidden at.
    QPoint m_lastMouse{-100000, -100000};
    // The full-screen bar comes back when the mouse moves away from where it
    // was hidden.
    void CheckFullScreenBar(QPoint global);
    // The busy operation's prompt, from the control's progress.
    void OnControlProgress(short percent);
    int m_nBusy = 0;
    // The pen style code of the last ApplyPenSettings (6 solid inside the frame).
    int m_nPenStyle = 6;

    int GetZoom() const { return m_nZoom; }
    int GetZoomStep() const { return m_nZoomStep; }
    int GetToolMode() const { return m_nToolMode; }
    int GetPrevToolMode() const { return m_nPrevToolMode; }
    int GetUndoState() const { return m_nUndoState; }
    QRectF GetDisplayRect() const { return m_displayRect; }
    QString StatusText(int pane) const { return m_statusTexts.value(pane); }
    bool HasPicture() const { return m_lead.PictureHandle() != 0; }

    bool m_bReadOnly = false;
    bool m_bModified = false;
    bool m_bAnnModified = false;
    bool m_bMovedBack = false;
    int m_nMosaicSize = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Around the picture too, a movement of the mouse brings the full-screen
    // bar back.
    void mouseMoveEvent(QMouseEvent* event) override;
    // The zoom tool's clicks on the picture: left one step in, right one step
    // out, at the point clicked.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyZoom(bool anchor, QPoint point, int oldZoom);
    // ---- gestures
    void OnMouseDown(short button, short shift, QPoint point);
    void OnMouseMove(short buttons, QPoint point);
    void OnMouseUp(short button, QPoint point);
    void OnDoubleClick();
    void OnRegionTimer();
    void OnRepeatTimer();
    void ZoomAtCursor(int delta);
    void EndRegionGesture(QPoint end);
    void EndAnnotationGesture(QPoint end);
    void EndPictureRegion(QPoint end);
    void TrimToRegion(const QRectF& region);
    void RedEyeRegion(const QRectF& region);
    void MosaicRegion();
    void CopyRegion();
    void ApplyPenSettings(bool withFill);
    void EndOfGesture();
    void UpdateCursor(QPoint point);
    QPointF ClientToPicture(QPointF client) const;
    QRect ControlViewRect() const;
    bool IsRegionMode(int mode) const;
    void PaintOverlay(QPainter& painter, const QRect& exposed);
    void RegisterZoomCommands();
    // true when the wheel stepped to another item (the picture is shown whole).
    bool WheelSteps(QWheelEvent* event);
    void ShowFittedForViewing();
    // View mode's per-mille: the loaded picture fitted into the canvas, never
    // enlarged.
    int ViewModeZoom() const;
    bool InViewMode() const { return m_host && m_host->ViewerMode() == 0; }
    void SetStatus(int pane, const QString& text);
    int BarExtent() const;

    ICanvasHost* m_host;
    CLeadEx m_lead;
    CLeadEx m_undo;
    // View mode: the picture as loaded. Each layout shows a reduced copy of it
    // with the annotations drawn in, so that a second layout never reduces (or
    // draws on) the copy of the first.
    CLeadEx m_viewOriginal;
    int m_nToolMode = TM_DRAG;
    int m_nPrevToolMode = TM_DRAG;
    int m_nZoom = 1000;
    int m_nZoomStep = 20;
    bool m_bRelayout = false;
    QRectF m_displayRect;
    int m_nUndoState = 0;
    bool m_bUndoGeometry = false;
    QPoint m_trimOrigin;
    QPoint m_undoTrimOrigin;
    QMap<int, QString> m_statusTexts;

    // Gestures.
    bool m_bPanning = false;
    bool m_bPanMoved = false;
    bool m_bTracking = false;
    bool m_bRegion = false;
    bool m_bFreehand = false;
    bool m_bHideDuringGesture = false;
    QRectF m_panStart;
    QPoint m_panPress;
    QPoint m_regionStart;
    QPoint m_regionCurrent;
    QPoint m_freehandLast;
    QPainter* m_freehandDC = nullptr;
    std::vector<QLineF> m_freehandStroke;
    QTimer m_regionTimer;
    QTimer m_repeatTimer;
    int m_nRepeatTicks = 0;
    int m_nRepeatButton = 0;
    QPoint m_repeatPoint;
    struct LastDown {
        short button = 0, shift = 0;
        QPoint point;
    } m_lastDown;
    int m_nCursorId = -1;
    QMenu* m_imageMenu = nullptr;
    std::optional<QPoint> m_menuPoint;

    // After the picture control: it goes before the control it lies on.
    std::unique_ptr<CAnnotationEditor> m_annotations;
};
