/*
 * Takes an update through steps that can each end it: the user's consent, a known build version,
 * the check, and the updater's start.
 */
#include "shell/mainframe/updatecheck.h"

#include "platform/ui/messagebox.h"
#include "shell/app/orrindaapp.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "shell/update/autoupdater.h"

CUpdateCheck::CUpdateCheck(CMainFrame& frame)
    : m_frame(frame)
{
}

bool CUpdateCheck::OnAutoUpdate(int id)
{
    // The id picks both the question's text and the name given to the updater.
    const bool firstStart = id == cmd::FirstUpdateCheck;
    if (ShowMessage(UpdateQuestionText(firstStart), QString(), MB_OKCANCEL) != IDOK)
        return false;
    const QString current = CurrentBuildVersion();
    if (current.isEmpty())
        return false;
    CAutoUpdater updater(&m_frame, firstStart ? QStringLiteral("Orrinda") : QStringLiteral("ornd02"));
    updater.SetURLs(UpdateInfoUrl());
    // RunUpdater is reached only when the check returns true.
    return updater.CheckForUpdate(current) && updater.RunUpdater();
}

bool CUpdateCheck::MayUpdate()
{
    // Asked without writing: the menu's enabling may ask at every refresh.
    return COrrindaApp::IsMachineKeyWritable();
}
