#include "shell/mainframe/preferencescommand.h"

#include "shell/mainframe/mainframe.h"
#include "shell/preferences/preferencessheet.h"
#include "shell/requests/requestbusy.h"
#include "shell/settings/framesettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>

CPreferencesCommand::CPreferencesCommand(CMainFrame& frame)
    : m_frame(frame)
{
}

bool CPreferencesCommand::OnPreferences(bool hiddenPages)
{
    // Requests from other processes wait while the sheet is open, and are
    // served when it goes.
    g_bRequestBusy = 1;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    PreferenceChanges changes;
    const bool ok = RunPreferencesSheet(
        PreferencesRun{m_frame.Settings(), [this] { m_frame.RepaintSkin(); }, hiddenPages, &m_frame},
        &changes);
    if (ok) {
        if (IFrameView* view = m_frame.View())
            view->ApplyPreferences(changes);
        SaveKankyoSettings(m_frame.Settings());
    }
    if (focus)
        focus->setFocus();
    m_frame.ProcessExternalRequests();
    return ok;
}

bool CPreferencesCommand::HiddenPreferencePagesKeyDown()
{
    // Shift held as the command starts adds the thumbnail and debug pages.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
