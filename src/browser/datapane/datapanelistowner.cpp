#include "browser/datapane/datapanelistowner.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "shell/mainframe/browserframe.h"

void CDataPaneListOwner::PostDataCommand(int code, int param)
{
    m_pane.PostDataCommand(code, param);
}

bool CDataPaneListOwner::HasDataCommand(int code) const
{
    return m_pane.HasCommand(code);
}

void CDataPaneListOwner::PostViewCommand(int id)
{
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
    if (m_pane.IsListViewActive())
        m_pane.Context().SetSelection(indices);
}

void CDataPaneListOwner::CurrentItemChanged(int index)
{
    if (m_pane.IsListViewActive())
        m_pane.Context().SetCurrentItem(index);
}
