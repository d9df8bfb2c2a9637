#pragma once
// The data pane as a drop target. Files dropped from the shell are imported
// into the selected folder, always as copies, so the source never deletes
// anything; items of the program's own format show their feedback over the
// thumbnail view but are never dropped on the pane (they go to the album tree,
// the application bar or other programs). The drag scrolls the view near its
// edges.
#include <QObject>
#include <QPoint>

class CDataShowPane;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

class CDataPaneDropTarget : public QObject
{
    Q_OBJECT
public:
    // Registers itself on the pane.
    explicit CDataPaneDropTarget(CDataShowPane& pane);

    // What a drag over the pane at that point (pane coordinates) would do: a
    // copy (1) or nothing (0).
    int OnDragOver(const QMimeData* data, const QPoint& point);
    // The drop of shell files; what it did (1 copy, 0 nothing).
    int OnDropEx(const QMimeData* data, const QPoint& point);
    void OnDragLeave();
    // Scrolls the active view by a line when the point (pane coordinates) is
    // near one of its edges.
    void OnDragScroll(const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDataShowPane& m_pane;
};
