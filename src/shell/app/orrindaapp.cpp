#include "shell/app/orrindaapp.h"

#include "platform/imaging/leadex.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/app/aboutdlg.h"
#include "shell/app/camwardenshortcut.h"
#include "shell/app/commandevent.h"
#include "shell/app/desktopentry.h"
#include "shell/requests/instancelock.h"
#include "shell/splash/splashwnd.h"
#include "store/files/filefunctions.h"
#include "store/system/systeminfo.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QSettings>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

const QString kBrowser = QStringLiteral("Browser");
// The program's own key "Software\Tavrenco\Orrindav.2.0\AppPath".
const QString kAppPath = QStringLiteral("AppPath");

} // namespace

COrrindaApp::COrrindaApp(const QStringList& arguments)
    : m_start(ParseStartArguments(arguments))
{
}

COrrindaApp::~COrrindaApp() = default;

bool COrrindaApp::InitInstance()
{
    // The settings live under the maker's name.
    QCoreApplication::setOrganizationName(QString::fromLatin1(kProfileOrganization));
    QCoreApplication::setApplicationName(AppTitle());
    // The desktop matches the window with the entry that started it (the
    // task bar's icon and name, a Wayland window's application).
    QGuiApplication::setDesktopFileName(QStringLiteral("orrinda"));

    if (HandOverToRunningInstance())
        return false;

    // Nothing can connect to an embedding or automation start: without a window it
    // would wait for ever.
    if (m_start.embedding)
        return false;

    CSplashWnd::SetSplashAllowed(true);
    if (!InitATL())
        return false;

    InitAppPaths();

    // The whole process works in Japanese time, whatever the machine is set to.
    std::setlocale(LC_ALL, "ja_JP.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    setenv("TZ", "JST-9", 1);
    tzset();

    if (GetProfileInt(kBrowser, QStringLiteral("FirstRun"), 1) == 1)
        RunFirstRunSetup();

    CreateMainFrame();
    m_pMainWnd->setWindowTitle(AppTitle());
    g_WorkImage.CreateImagingControlOrExit();
    // The mark by which a further instance knows the running one's window.
    m_pMainWnd->setProperty("TVCOrrindaTag", 1);
    if (GetProfileInt(kBrowser, QStringLiteral("MainFrameMaximized"), 0) != 0)
        m_pMainWnd->showMaximized();
    else
        m_pMainWnd->show();

    HandOwnRequest();

    // The first start without a request offers the update check, once; only a
    // user who may change the machine's installation can install an update.
    if (m_start.commandLine.trimmed().isEmpty()
        && GetProfileInt(kBrowser, QStringLiteral("FirstRunUpdateCheck"), 0) == 0 && IsMachineKeyWritable()) {
        WriteProfileInt(kBrowser, QStringLiteral("FirstRunUpdateCheck"), 1);
        PostCommand(m_pMainWnd, ID_FIRST_UPDATE_CHECK);
    }

    PrepareWorkFolders();
    WriteAppPaths();

    // The help is a set of HTML pages in the program folder.
    m_strHelpFilePath = g_ProgramDir + QStringLiteral("help/index.html");

    if (GetWindowsVersionCode() != 10)
        CheckCamwardenShortcut();
    return true;
}

int COrrindaApp::ExitInstance()
{
    return m_nExitCode;
}

int COrrindaApp::Run()
{
    if (!InitInstance())
        return ExitInstance();
    m_nExitCode = QApplication::exec();
    return ExitInstance();
}

bool COrrindaApp::InitATL()
{
    switch (m_start.registration) {
    case RegistrationSwitch::Register:
        RegisterApplicationEntry(QCoreApplication::applicationFilePath());
        return false;
    case RegistrationSwitch::Unregister:
        UnregisterApplicationEntry();
        return false;
    case RegistrationSwitch::None:
        break;
    }
    return true;
}

void COrrindaApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainWnd);
    dlg.DoModal();
}

bool COrrindaApp::IsMachineKeyWritable()
{
    const QString file = QSettings(QSettings::NativeFormat, QSettings::SystemScope,
        QString::fromLatin1(kProfileOrganization), QStringLiteral("Velmora"))
                             .fileName();
    // The machine settings are a file: a value can be written when the system
    // lets us replace the file (a new file in its folder, or in the nearest
    // folder that exists, renamed over it). Asked without writing anything, as
    // the update command's enabling asks it at every refresh and the start-up
    // before its first paint; a test value written and removed cost four flushes
    // to the disk each time.
    const QByteArray native = QFile::encodeName(file);
    if (::access(native.constData(), F_OK) == 0 && ::access(native.constData(), W_OK) != 0)
        return false;
    QString folder = QFileInfo(file).absolutePath();
    while (!QFileInfo::exists(folder)) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            return false;
        folder = up;
    }
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

void COrrindaApp::PrepareWorkFolders()
{
    const struct {
        const char* name;
        bool empty;
    } folders[] = {{"import", !m_start.KeepsImportFolder()}, {"tmp", true}, {"scanout", true},
        {"LocalDB", false}, {"RemovableDB", false}};
    for (const auto& f : folders) {
        const QString path = g_UserDataDir + QString::fromLatin1(f.name);
        // A folder that cannot be made or emptied is left as it is.
        QDir().mkpath(path);
        if (f.empty)
            DeleteFolderContents(path);
    }
}

void COrrindaApp::WriteAppPaths()
{
    // The importer tools of other programs read where to put files and how to
    // start this program.
    ProfileWriteBatch batch;
    WriteProfileString(kAppPath, QStringLiteral("ImportFolder"), g_UserDataDir + QStringLiteral("import"));
    WriteProfileString(kAppPath, QStringLiteral("Importer"), QCoreApplication::applicationFilePath());
    WriteProfileString(kAppPath, QStringLiteral("ImporterCmdLine"), QStringLiteral("/Import %s"));
}
