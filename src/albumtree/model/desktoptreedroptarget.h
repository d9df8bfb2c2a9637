#pragma once
// The album tree as a drop target: the program's own items (the private
// clipboard block) are copied or moved into the folder under the cursor, and
// files from other programs are imported there, always as copies.
//
// Effects are the program's numbers: 1 copy, 16 the program's own move, 0
// none. Qt carries only copy, move and link with a drag, so the data pane sends
// the effects it allows beside its items; a 16 shows as Qt's move while
// dragging, and the drop always reports a copy back, so that no source deletes
// what the tree took.
#include <QObject>
#include <QPoint>
#include <Qt>

class CDesktopTreeCtrl;
class QMimeData;

class CDesktopTreeDropTarget : public QObject
{
public:
    // Registers itself on the tree's viewport.
    explicit CDesktopTreeDropTarget(CDesktopTreeCtrl& tree);

    // Points are in viewport coordinates.
    int OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys, const QPoint& point);
    int OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, const QPoint& point);
    // The drop with the effect the last drag-over gave and the effects the
    // source allows: 1 when the drop was taken (or refused with a message), 0
    // when nothing was done.
    int OnDropEx(const QMimeData* data, int dropDefault, quint32 allowed, const QPoint& point);
    void OnDragLeave();
    // Scrolls by one line at most every 300 ms while the point is near an edge;
    // always 0.
    int OnDragScroll(const QPoint& point);

    // The effects a drag's source allows: those it sent with its items, else
    // Qt's copy, move and link as 1, 2 and 4.
    static quint32 AllowedEffects(const QMimeData* data, Qt::DropActions actions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDesktopTreeCtrl& m_tree;
};
