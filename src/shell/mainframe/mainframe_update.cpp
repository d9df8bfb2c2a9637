// The two update commands: the menu's and the one start-up posts once.
#include "platform/ui/messagebox.h"
#include "shell/app/orrindaapp.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "shell/update/autoupdater.h"

#include <QDateTime>

bool CMainFrame::OnAutoUpdate(int id)
{
    const bool firstStart = id == cmd::FirstUpdateCheck;
    if (ShowMessage(UpdateQuestionText(firstStart), QString(), MB_OKCANCEL) != IDOK)
        return false;
    const QString current = CurrentBuildVersion();
    if (current.isEmpty())
        return false;
    CAutoUpdater updater(this, firstStart ? QStringLiteral("Orrinda") : QStringLiteral("ornd02"));
    updater.SetURLs(UpdateInfoUrl());
    return updater.CheckForUpdate(current) && updater.RunUpdater();
}

bool CMainFrame::MayUpdate()
{
    // The menu asks while it is shown; the answer of a moment ago stands for the
    // idle updates in between, which would otherwise write a value every time.
    static qint64 askedAt = 0;
    static bool answer = false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (askedAt == 0 || now - askedAt > 2000) {
        answer = COrrindaApp::IsMachineKeyWritable();
        askedAt = now;
    }
    return answer;
}
