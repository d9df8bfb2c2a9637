// The two update commands: the menu's and the one start-up posts once.
#include "platform/ui/messagebox.h"
#include "shell/app/orrindaapp.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "shell/update/autoupdater.h"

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
    // Asked without writing: the menu's enabling may ask at every refresh.
    return COrrindaApp::IsMachineKeyWritable();
}
