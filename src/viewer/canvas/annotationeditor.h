#pragma once
// The annotations being edited on the canvas: their objects, their places on
// the picture control at the canvas's zoom, the selection with its handles,
// moving and resizing by the mouse, the text edit of memos and URLs, the
// commands of their context menus and the creation of a new one. The canvas
// owns it, hands it the mouse while its select tool is on and asks it to paint.
#include "platform/imaging/annotationdata.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <map>
#include <memory>
#include <vector>

class CAnnEdit;
class CAnnWnd;
class CImageCanvas;
class CLeadEx;
class QMenu;
class QPainter;

class CAnnotationEditor : public QObject
{
public:
    // The canvas gives the zoom, the tool, the undo level and the modified flag;
    // the picture control is where the annotations and the text edit lie.
    CAnnotationEditor(CImageCanvas& canvas, CLeadEx& lead);
    ~CAnnotationEditor() override;

    // Annotations read with the item: their objects, then (CreateAnnotationWindows)
    // their places on the picture control.
    void SetAnnotations(const std::vector<AnnotationData>& annotations);
    // The records of the annotations not deleted, in order.
    std::vector<AnnotationData> Annotations() const;
    bool HasAnnotations() const;
    void DestroyAnnotations();
    void CreateAnnotationWindows();
    // The annotation objects, deleted ones included.
    int AnnotationCount() const { return int(m_annWnds.size()); }
    CAnnWnd* Annotation(int index) const;
    CAnnWnd* SelectedAnnotation() const { return m_selected; }
    // Where an annotation lies on the picture control (client pixels).
    QRect AnnotationWindowRect(const CAnnWnd* annotation) const;
    // A window rectangle of the control becomes the annotation's picture
    // rectangle.
    void SetAnnotationClientRect(CAnnWnd* annotation, const QRect& client);
    // Shifts the annotation by a client-pixel delta, unless it would leave the
    // picture; false then.
    bool MoveAnnotationBy(CAnnWnd* annotation, QPoint delta);
    // Every annotation moves by a picture-pixel delta (the picture was trimmed).
    void ShiftAll(QPoint delta);
    // An annotation left wholly outside the picture comes back to its middle,
    // keeping its size; true when one did.
    bool BringBackInside(const QRect& whole);
    void ShowAnnotations(bool show);
    bool AnnotationsHidden() const { return m_bHidden; }
    void RefreshAnnotations();
    void MarkAnnotationsChanged();
    // Each annotation placed for the control's resolution and the zoom.
    void PlaceAnnotationFonts();
    void SelectAnnotation(CAnnWnd* annotation, bool handles);
    void DeselectAnnotation();
    // The topmost annotation shown at a point of the control.
    CAnnWnd* AnnotationAt(QPoint point) const;
    // The text edit of a memo or URL annotation.
    void BeginTextEdit(CAnnWnd* annotation);
    void EndTextEdit();
    bool IsTextEditing() const { return m_bTextEditing; }
    CAnnEdit* TextEdit() const { return m_edit; }
    // The context menu of a kind of annotation.
    QMenu* AnnotationMenu(int kind);
    // One of the annotation commands on the selected annotation.
    void OnAnnotationCommand(int command);
    // A new annotation of the tool's kind in a window rectangle, with the
    // frame's defaults of its kind (an arrow pointing its way); a memo or URL
    // opens its text at once.
    void Create(int toolMode, const QRect& window, int direction);
    void OpenUrlOf(CAnnWnd* annotation);

    // The mouse on the control while the select tool is on: true when the
    // annotations took it.
    bool MouseDown(short button, QPoint point);
    bool MouseMove(QPoint point);
    bool MouseUp(short button, QPoint point);
    // The annotations meeting the exposed part, and the frame of one being
    // dragged; clip is where the picture shows.
    void Paint(QPainter& painter, const QRect& exposed, const QRect& clip) const;

private:
    void RegisterCommands();
    void Repaint() const;

    CImageCanvas& m_canvas;
    CLeadEx& m_lead;
    std::vector<std::unique_ptr<CAnnWnd>> m_annWnds;
    CAnnWnd* m_selected = nullptr;
    CAnnWnd* m_pressedAnn = nullptr;
    CAnnWnd* m_editAnn = nullptr;
    bool m_bTextEditing = false;
    bool m_bHidden = false;
    CAnnEdit* m_edit = nullptr;
    std::map<int, QMenu*> m_annMenus;
};
