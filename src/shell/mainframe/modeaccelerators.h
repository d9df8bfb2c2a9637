#pragma once
// The frame's keys: the accelerator table of the mode in force (browser or
// viewer, a text edited or not) as window shortcuts, with Escape leaving full
// screen where the mode gives it no meaning of its own, and the keys the
// browser's commands brought. The frame owns it and loads it again when the
// mode, the editing state or full screen changes.
#include <QList>

class CMainFrame;
class QShortcut;

class CModeAccelerators
{
public:
    explicit CModeAccelerators(CMainFrame& frame);

    // The keys of the editing state (0 normal, 1 a text is edited) in the
    // frame's present mode; Reload keeps the editing state in force.
    void Load(int editingState);
    void Reload() { Load(m_nEditingState); }
    // The table in force (128, 133, 137, 138, 263, 265; 0 none).
    int ActiveTable() const { return m_activeAccelerators; }

private:
    CMainFrame& m_frame;
    QList<QShortcut*> m_shortcuts;
    int m_activeAccelerators = 0;
    int m_nEditingState = 0;
};
