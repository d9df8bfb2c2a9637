/*
 * Builds the frame's menu bar from the menu tables and swaps it when another menu number is
 * loaded. Loading clears the old popups, fills new ones recursively and records each command's
 * action by its id for MenuAction. The launcher entries and the undo item are not settled then:
 * they are rebuilt each time their popup is about to open, before its items are refreshed.
 */
#include "shell/mainframe/framemenu.h"

#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/frameview.h"
#include "shell/mainframe/launchertable.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/menutable.h"
#include "shell/mainframe/skinmenubar.h"

#include <QAction>
#include <QMenu>

CFrameMenu::CFrameMenu(CMainFrame& frame)
    : m_frame(frame)
{
}

void CFrameMenu::CreateMenu()
{
    // The skin bar has to be in place before LoadMenu asks for the frame's bar, or Qt would create
    // a plain one.
    m_frame.setMenuBar(new CSkinMenuBar(m_frame, &m_frame));
    LoadMenu(128);
}

void CFrameMenu::LoadMenu(int id)
{
    if (id == m_nMenuId)
        return;
    QMenuBar* bar = m_frame.menuBar();
    m_menuActions.clear();
    m_toolsMenu = nullptr;
    m_editMenu = nullptr;
    // The list is taken before clear empties the bar, since clear does not delete the popups. They
    // go by deleteLater because the load may come from a command of one of them.
    const QList<QAction*> old = bar->actions();
    bar->clear();
    for (QAction* a : old)
        if (QMenu* m = a->menu())
            m->deleteLater();
    m_nMenuId = id;
    for (const MenuItemDef& popup : MenuResource(id)) {
        QMenu* menu = bar->addMenu(popup.text);
        populateMenu(menu, popup.children);
        if (id == 128 && popup.text.startsWith(QStringLiteral("ツール")))
            m_toolsMenu = menu;
        // Outside menu 128 the edit menu is the second popup, recognised just after it is added.
        if (id != 128 && bar->actions().size() == 2)
            m_editMenu = menu;
    }
    bar->update();
    // Another menu means another mode: the items follow at once.
    Commands().RequestRefresh();
}

void CFrameMenu::populateMenu(QMenu* menu, const std::vector<MenuItemDef>& items)
{
    QObject::connect(menu, &QMenu::aboutToShow, &m_frame, [this, menu] {
        if (menu == m_toolsMenu)
            m_frame.Launchers().RebuildLauncherMenu(menu);
        if (menu == m_editMenu && m_frame.View() && m_frame.View()->IsViewerMode())
            RebuildUndoItem(menu);
        Commands().RefreshMenu(menu);
    });
    for (const MenuItemDef& item : items) {
        if (!item.children.empty()) {
            populateMenu(menu->addMenu(item.text), item.children);
        } else if (item.id == 0) {
            menu->addSeparator();
        } else {
            QAction* a = Commands().AddItem(menu, item.id, item.text, true);
            menu->addAction(a);
            m_menuActions[item.id] = a;
        }
    }
}

QAction* CFrameMenu::MenuAction(int id) const
{
    auto it = m_menuActions.find(id);
    return it == m_menuActions.end() ? nullptr : it->second;
}

void CFrameMenu::RebuildUndoItem(QMenu* edit)
{
    // Both items are removed and one is put back at the top, undo or redo, as both share Ctrl+Z.
    // actions() returns a copy, so removing inside the loop is possible.
    for (QAction* a : edit->actions()) {
        const int id = a->data().toInt();
        if (id != cmd::ViewerUndo && id != cmd::ViewerRedo)
            continue;
        edit->removeAction(a);
        if (MenuAction(id) == a)
            m_menuActions.erase(id);
        a->deleteLater();
    }
    const bool undo = m_frame.View()->OffersUndo();
    const int id = undo ? cmd::ViewerUndo : cmd::ViewerRedo;
    QAction* a = Commands().AddItem(edit, id,
        undo ? QStringLiteral("元に戻す(&U)\tCtrl+Z") : QStringLiteral("やり直し(&U)\tCtrl+Z"), true);
    const QList<QAction*> rest = edit->actions();
    edit->insertAction(rest.isEmpty() ? nullptr : rest.first(), a);
    m_menuActions[id] = a;
}
