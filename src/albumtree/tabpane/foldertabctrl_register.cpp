// The album registration command of the left pane, and what follows every
// registration (the restore of a backup ends the same way).
#include "albumtree/model/albumregistration.h"
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/treealbumbackup.h"
#include "albumtree/model/treefolderedits.h"
#include "albumtree/tabpane/foldertabctrl.h"
#include "browser/mainview/mainview.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"

#include <QApplication>
#include <QPointer>

void CFolderTabCtrl::RegisterCommands()
{
    // Offered while the browser is shown; the viewer greys them.
    auto browser = [this] { return !m_view.IsViewerMode(); };
    Commands().Register(this,
        {
            {.id = cmd::RegisterAlbum,
                .rule = [browser](CCmdUI& ui) { ui.Enable(browser()); },
                .run = [this] { RegisterAlbum(); },
                .icon = "folder-new"},
            {.id = cmd::Restore,
                .rule = [browser](CCmdUI& ui) { ui.Enable(browser()); },
                .run = [this] { m_tree->Backup().OnRestore(); },
                .icon = "document-revert"},
            {.id = cmd::Backup,
                .rule = [browser](CCmdUI& ui) { ui.Enable(browser() && CTreeAlbumBackup::CanBackup()); },
                .run = [this] { m_tree->Backup().OnBackup(); },
                .icon = "document-save"},
            // The main menu's new folder is the tree's own, on the selected node.
            {.id = cmd::NewFolder,
                .rule =
                    [this, browser](CCmdUI& ui) {
                        ui.Enable(browser() && !m_frame.Settings().m_bCalendarView && NewFolderAllowed());
                    },
                .run =
                    [this] {
                        m_tree->SetCommandNode(m_tree->currentItem());
                        m_tree->FolderEdits().OnNewFolder();
                    },
                .icon = "folder-new"},
            // The menu's command acts on the selected album node.
            {.id = cmd::WriteAlbumDisc,
                .rule = [browser](CCmdUI& ui) { ui.Enable(browser() && CTreeAlbumBackup::CanBackup()); },
                .run =
                    [this] {
                        m_tree->SetCommandNode(m_tree->currentItem());
                        m_tree->Backup().OnWriteAlbumDisc();
                    },
                .icon = "media-optical-burn"},
        });
}

bool CFolderTabCtrl::NewFolderAllowed()
{
    // An album's root or one of its folders; a removable album's only while its
    // registration is there and writable.
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const int kind = node.Kind;
    if (kind == NK_NONE || (kind & 7) == 1 || (kind & 0x3F00) != NK_ALBUM_CLASS)
        return false;
    if ((kind & NK_GROUP_MASK) != NK_REMOVABLE)
        return true;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, node.DesktopNo);
    return entry && !entry->ReadOnly;
}

void CFolderTabCtrl::RegisterAlbum()
{
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const QString path = BrowseAlbumFolder(m_frame.Window());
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
        (void)Commands().Trigger(cmd::RefreshAfterAdd);
    }
    g_DesktopManager.RefreshDataPane();
}
