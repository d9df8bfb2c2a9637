/*
 * Passes what the list view reports on to the pane, its shared context or the frame. Commands are
 * queued to run from the event loop, while a rename runs at once and hands its code back.
 */
#include "browser/datapane/datapanelistowner.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "shell/mainframe/browserframe.h"

void CDataPaneListOwner::RunItemCommand(int id, int index)
{
    (void)QueueItemCommandOfId(m_pane, id, index); // an id of no item command does nothing
}

void CDataPaneListOwner::SetMenuItem(int index)
{
    m_pane.Context().SetMenuItem(index);
}

void CDataPaneListOwner::PostViewCommand(int id)
{
    // The lambda captures the frame, not this owner, so the queued call does not depend on the
    // owner's lifetime.
    IBrowserFrame* frame = &m_pane.Frame();
    QMetaObject::invokeMethod(
        frame->Window(), [frame, id] { frame->OnCommand(id); }, Qt::QueuedConnection);
}

void CDataPaneListOwner::OpenItemWithPassword(int index)
{
    m_pane.OpenItemWithPassword(index);
}

int CDataPaneListOwner::RenameItem(int index, const QString& newText, const QString& oldText)
{
    return m_pane.RenameItem(index, newText, oldText);
}

void CDataPaneListOwner::StartItemDrag(const QPixmap& image, const QPoint& hotSpot)
{
    (void)m_pane.StartItemDrag(image, hotSpot); // what was dropped changes nothing here
}

void CDataPaneListOwner::LoadModeAccelerators(int editingState)
{
    m_pane.Frame().LoadModeAccelerators(editingState);
}

void CDataPaneListOwner::SelectionChanged(const std::vector<int>& indices)
{
    // Only in mode 7 may the list write the shared selection; otherwise a hidden list would
    // overwrite what the thumbnail view selected.
    if (m_pane.IsListViewActive())
        m_pane.Context().SetSelection(indices);
}

void CDataPaneListOwner::CurrentItemChanged(int index)
{
    if (m_pane.IsListViewActive())
        m_pane.Context().SetCurrentItem(index);
}
