// The launcher table: the registered entries as rows 1 on, row 0 the settings
// command itself; their icons on the application bar; and the settings dialog.
#include "platform/ui/dialogbase.h"
#include "shell/launchers/dlgapplaunchsetting.h"
#include "shell/launchers/launchericon.h"
#include "shell/launchers/launcherlist.h"
#include "shell/mainframe/appbar.h"
#include "shell/mainframe/mainframe.h"
#include "shell/requests/requestbusy.h"

void CMainFrame::LoadLaunchers()
{
    const QString settings = QStringLiteral("起動アプリケーションの設定");
    m_launcherNames.fill(QString());
    m_launcherPaths.fill(QString());
    m_launcherKinds.fill(0);
    m_launcherNames[0] = m_launcherPaths[0] = settings;
    const std::vector<LauncherEntry> entries = ReadRegisteredLaunchers();
    for (size_t i = 0; i < entries.size() && i + 1 < m_launcherNames.size(); ++i) {
        m_launcherNames[i + 1] = entries[i].text;
        m_launcherPaths[i + 1] = entries[i].path;
        m_launcherKinds[i + 1] = entries[i].flags;
    }
    m_nAppCount = 1 + int(std::min(entries.size(), m_launcherNames.size() - 1));
}

void CMainFrame::LoadLauncherIcons()
{
    for (int row = 0; row < int(m_launcherNames.size()); ++row)
        m_appBar->m_icons[size_t(row)] = row < m_nAppCount
            ? LauncherIcon(m_launcherKinds[size_t(row)], &m_launcherPaths[size_t(row)])
            : QIcon();
    m_appBar->SetButtonCount(m_nAppCount);
    for (int row = 0; row < m_nAppCount; ++row) {
        if (QAction* a = m_appBar->actions().value(row))
            a->setToolTip(m_launcherNames[size_t(row)]);
    }
}

bool CMainFrame::OnLaunchSettings()
{
    // Requests from other processes wait while the dialog is open.
    g_bRequestBusy = 1;
    struct ServeAtEnd {
        CMainFrame* frame;
        ~ServeAtEnd() { frame->ProcessExternalRequests(); }
    } serve{this};
    CDlgAppLaunchSetting dlg(this);
    if (dlg.DoModal() != IDOK)
        return false;
    LoadLaunchers();
    LoadLauncherIcons();
    if (m_toolsMenu)
        RebuildLauncherMenu(m_toolsMenu);
    if (m_appBar->isVisible()) {
        // Shown again, the bar takes its new width.
        m_appBar->hide();
        m_appBar->show();
    }
    return true;
}
