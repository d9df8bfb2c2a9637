/*
 * Keeps the launcher list in three parallel arrays, where one row number names the same entry, and
 * spreads it to the application bar and the Tools menu. LoadLaunchers must run before
 * LoadLauncherIcons and RebuildLauncherMenu, since both read the rows and the m_nAppCount it sets.
 * OnLaunchSettings repeats that order once its dialog is confirmed.
 */
#include "shell/mainframe/launchertable.h"

#include "platform/ui/dialogbase.h"
#include "shell/commands/commandregistry.h"
#include "shell/launchers/dlgapplaunchsetting.h"
#include "shell/launchers/launchericon.h"
#include "shell/launchers/launcherlist.h"
#include "shell/mainframe/appbar.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/framemenu.h"
#include "shell/mainframe/mainframe.h"
#include "shell/requests/requestbusy.h"

#include <QMenu>

CLauncherTable::CLauncherTable(CMainFrame& frame)
    : m_frame(frame)
{
}

QString CLauncherTable::Path(int row) const
{
    return row >= 0 && row < Capacity() ? m_launcherPaths[size_t(row)] : QString();
}

int CLauncherTable::Kind(int row) const
{
    return row >= 0 && row < Capacity() ? m_launcherKinds[size_t(row)] : 0;
}

void CLauncherTable::LoadLaunchers()
{
    const QString settings = QStringLiteral("起動アプリケーションの設定");
    m_launcherNames.fill(QString());
    m_launcherPaths.fill(QString());
    m_launcherKinds.fill(0);
    m_launcherNames[0] = m_launcherPaths[0] = settings;
    const std::vector<LauncherEntry> entries = ReadRegisteredLaunchers();
    // Entry i goes to row i + 1, so 13 entries fit and further ones are dropped: 20 entries make
    // m_nAppCount 14, none make it 1.
    for (size_t i = 0; i < entries.size() && i + 1 < m_launcherNames.size(); ++i) {
        m_launcherNames[i + 1] = entries[i].text;
        m_launcherPaths[i + 1] = entries[i].path;
        m_launcherKinds[i + 1] = entries[i].flags;
    }
    m_nAppCount = 1 + int(std::min(entries.size(), m_launcherNames.size() - 1));
}

void CLauncherTable::LoadLauncherIcons()
{
    CAppBar* bar = m_frame.GetAppBar();
    if (!bar)
        return;
    // All 14 rows are written, so the icons of a longer list before this one do not linger.
    for (int row = 0; row < int(m_launcherNames.size()); ++row)
        bar->m_icons[size_t(row)] = row < m_nAppCount
            ? LauncherIcon(m_launcherKinds[size_t(row)], &m_launcherPaths[size_t(row)])
            : QIcon();
    bar->SetButtonCount(m_nAppCount);
    for (int row = 0; row < m_nAppCount; ++row) {
        if (QAction* a = bar->actions().value(row))
            a->setToolTip(m_launcherNames[size_t(row)]);
    }
}

bool CLauncherTable::OnLaunchSettings()
{
    // Requests from other processes wait while the dialog is open.
    g_bRequestBusy = 1;
    // Its destructor serves the waiting requests on either return and, being declared before the
    // dialog, only after the dialog is destroyed.
    struct ServeAtEnd {
        CMainFrame& frame;
        ~ServeAtEnd() { frame.ProcessExternalRequests(); }
    } serve{m_frame};
    CDlgAppLaunchSetting dlg(&m_frame);
    if (dlg.DoModal() != IDOK)
        return false;
    LoadLaunchers();
    LoadLauncherIcons();
    if (QMenu* tools = m_frame.Menus().ToolsMenu())
        RebuildLauncherMenu(tools);
    CAppBar* bar = m_frame.GetAppBar();
    if (bar && bar->isVisible()) {
        // Shown again, the bar takes its new width.
        bar->hide();
        bar->show();
    }
    return true;
}

void CLauncherTable::RebuildLauncherMenu(QMenu* tools)
{
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it.
    for (QAction* a : tools->actions()) {
        const int id = a->data().toInt();
        if (id >= cmd::LauncherFirst && id <= cmd::LauncherLast) {
            tools->removeAction(a);
            a->deleteLater();
        }
    }
    for (int i = 1; i < qMin(m_nAppCount, 14); ++i) {
        QString text = m_launcherNames[i];
        // A name without a mnemonic of its own gets its row number: row 3 takes "(&3)", rows 10 to
        // 13 all take "(&0)".
        if (!text.contains(QLatin1Char('&')))
            text += QStringLiteral("(&%1)").arg(i > 9 ? 0 : i);
        tools->addAction(Commands().AddItem(tools, cmd::LauncherFirst + i, text, true));
    }
}
