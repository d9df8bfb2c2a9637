#include "browser/datapane/datapanelistowner.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"

void CDataPaneListOwner::RunItemCommand(int id, int index)
{
    ItemCommandFn run = nullptr;
    CommandFocus focus = CommandFocus::Restore;
    switch (id) {
    case cmd::ListDelete:
        run = itemcmd::Delete;
        break;
    case cmd::Copy:
        run = itemcmd::Copy;
        break;
    case cmd::Paste:
        run = itemcmd::Paste;
        break;
    case cmd::ListExport:
        run = itemcmd::Export;
        break;
    case cmd::ListDuplicateAllPages:
        run = itemcmd::DuplicateAllPages;
        break;
    case cmd::ListDuplicate:
        run = itemcmd::Duplicate;
        break;
    case cmd::ListEncrypt:
        run = itemcmd::Encrypt;
        break;
    case cmd::ListDecrypt:
        run = itemcmd::Decrypt;
        break;
    case cmd::ListProperties:
        run = itemcmd::Properties;
        break;
    case cmd::ListReorderPages:
        run = itemcmd::ReorderPages;
        break;
    case cmd::ListRenameStack:
    case cmd::ListRename:
        // The title edit keeps the focus it takes.
        run = itemcmd::RenameInPlace;
        focus = CommandFocus::Keep;
        break;
    case cmd::CellGoToFolder:
        run = itemcmd::GoToFolder;
        break;
    default:
        return;
    }
    QueueItemCommand(m_pane, run, index, focus);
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
