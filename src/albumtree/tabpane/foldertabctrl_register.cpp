// The album registration command of the left pane, and what follows every
// registration (the restore of a backup ends the same way).
#include "albumtree/model/albumregistration.h"
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/tabpane/foldertabctrl.h"
#include "browser/mainview/mainview.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "store/desktop/desktopmanager.h"

#include <QApplication>
#include <QPointer>

bool CFolderTabCtrl::OnCmdMsg(int id)
{
    switch (id) {
    case cmd::RegisterAlbum:
        RegisterAlbum();
        return true;
    case cmd::Backup:
        m_tree->OnBackup();
        return true;
    case cmd::Restore:
        m_tree->OnRestore();
        return true;
    case cmd::WriteAlbumDisc:
        // The menu's command acts on the selected album node.
        if (!CDesktopTreeCtrl::CanBackup())
            return true;
        m_tree->SetCommandNode(m_tree->currentItem());
        m_tree->OnWriteAlbumDisc();
        return true;
    default:
        return false;
    }
}

bool CFolderTabCtrl::OnUpdateCmdUI(CCmdUI& ui)
{
    switch (ui.m_nID) {
    case cmd::RegisterAlbum:
    case cmd::Restore:
        ui.Enable(true);
        return true;
    case cmd::Backup:
    case cmd::WriteAlbumDisc:
        ui.Enable(CDesktopTreeCtrl::CanBackup());
        return true;
    default:
        return false;
    }
}

void CFolderTabCtrl::RegisterAlbum()
{
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const QString path = BrowseAlbumFolder(&m_frame);
    if (!path.isEmpty()) {
        int kind = 0;
        const int number = RegisterAlbumFolder(
            path, QStringLiteral("このドライブはアルバム登録の追加が行えません。"), &kind);
        if (number >= 0) {
            FinishAlbumRegistration(kind, number);
            m_view.LayoutPanes(m_view.width(), m_view.height(), true);
        }
    }
    if (focus)
        focus->setFocus();
}

void CFolderTabCtrl::FinishAlbumRegistration(int kind, int number)
{
    if (m_frame.Settings().m_bCalendarView) {
        m_frame.Settings().m_bCalendarView = 0;
        ShowFolderTree();
    }
    if (number > 0 && m_tree->AddAlbumNode(kind, number))
        m_tree->BuildAlbumTree(false, false);
    m_tree->SaveDesktopEntries();
    if (number > 0) {
        (void)m_tree->SelectFolderNode(kind, number, QString()); // the node was just added
        // The album's folders and files come into its database.
        m_view.OnCmdMsg(cmd::RefreshAfterAdd);
    }
    g_DesktopManager.RefreshDataPane();
}
