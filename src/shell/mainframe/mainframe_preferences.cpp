// The preferences command: the sheet over the frame's settings, then what must
// follow at once, and the save of the preference group.
#include "shell/mainframe/mainframe.h"
#include "shell/preferences/preferencessheet.h"
#include "shell/requests/requestbusy.h"
#include "shell/settings/framesettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>

bool CMainFrame::OnPreferences(bool hiddenPages)
{
    // Requests from other processes wait while the sheet is open, and are
    // served when it goes.
    g_bRequestBusy = 1;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    PreferenceChanges changes;
    const bool ok = RunPreferencesSheet(
        PreferencesRun{m_settings, [this] { RepaintSkin(); }, hiddenPages, this}, &changes);
    if (ok) {
        if (m_view)
            m_view->ApplyPreferences(changes);
        SaveKankyoSettings(m_settings);
    }
    if (focus)
        focus->setFocus();
    ProcessExternalRequests();
    return ok;
}

bool CMainFrame::HiddenPreferencePagesKeyDown()
{
    // Shift held as the command starts adds the thumbnail and debug pages.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
