#include "shell/mainframe/framehelp.h"

#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/help/helpwindow.h"
#include "store/system/userfolders.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

CFrameHelp::CFrameHelp(QWidget& owner)
    : m_owner(owner)
{
}

QString CFrameHelp::HomePageUrl()
{
    return GetProfileString(
        QStringLiteral("Browser"), QStringLiteral("HomePageUrl"), QStringLiteral("https://orrinda.example/"));
}

QString CFrameHelp::SupportPageUrl()
{
    return GetProfileString(QStringLiteral("Browser"), QStringLiteral("SupportPageUrl"),
        QStringLiteral("https://support.orrinda.example/support/ornd/front.html"));
}

void CFrameHelp::OpenUrl(const QString& url)
{
    if (!QDesktopServices::openUrl(QUrl(url)))
        ShowMessage(
            QStringLiteral(
                "Webページが開けませんでした。\nWebブラウザがインストールされているか確認してください。"),
            QString(), MB_OK | MB_ICONSTOP);
}

void CFrameHelp::OnHelp()
{
    // The pages open in a window of the program's own: a desktop without a
    // browser that starts (or one that takes the page and never shows it) would
    // leave the user with nothing.
    const QString index = g_ProgramDir + QStringLiteral("help/index.html");
    if (!QFileInfo(index).isFile()) {
        ShowMessage(QStringLiteral("ヘルプを起動できません。"), QString(), MB_OK | MB_ICONSTOP);
        return;
    }
    if (!m_helpWindow)
        m_helpWindow = new CHelpWindow(&m_owner);
    m_helpWindow->ShowPage(index);
}

void CFrameHelp::OnReadMe()
{
    const QString txt = g_ProgramDir + QStringLiteral("readme.txt");
    const QString htm = g_ProgramDir + QStringLiteral("readme.htm");
    const QFileInfo txtInfo(txt);
    auto open = [](const QString& path, const QString& name) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            ShowMessage(name + QStringLiteral(" が開けませんでした。"), QString(), MB_OK | MB_ICONSTOP);
    };
    // A read-me from before 2004 is an old one: the HTML page wins over it.
    const QDateTime cut(QDate(2004, 1, 1), QTime(0, 0));
    if (txtInfo.isFile() && txtInfo.lastModified() > cut)
        open(txt, QStringLiteral("readme.txt"));
    else if (QFileInfo(htm).isFile())
        open(htm, QStringLiteral("readme.htm"));
    else if (txtInfo.isFile())
        open(txt, QStringLiteral("readme.txt"));
    else
        ShowMessage(QStringLiteral("readme が見つかりません。"), QString(), MB_OK | MB_ICONSTOP);
}
