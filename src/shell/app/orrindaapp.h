#pragma once
// The application object: the start of the process and its end. It decides
// between the first and a further instance, prepares the per-user work folders
// and the values companion programs read, creates and shows the main frame, hands
// the process's own request to it and looks after the camera-watch tool's
// start-up entry.
#include "shell/app/startarguments.h"

#include <QString>
#include <memory>

class CInstanceLock;
class QMainWindow;

class COrrindaApp
{
public:
    // The arguments after the program name.
    explicit COrrindaApp(const QStringList& arguments);
    ~COrrindaApp();
    COrrindaApp(const COrrindaApp&) = delete;
    COrrindaApp& operator=(const COrrindaApp&) = delete;

    // The whole start-up; false ends the process (ExitInstance gives its code).
    bool InitInstance();
    // The process's exit code.
    int ExitInstance();
    // InitInstance, the event loop while the start succeeded, ExitInstance.
    int Run();

    // Registering as a server writes the program's desktop entry, unregistering
    // removes it; either ends the start (false). true for any other start.
    bool InitATL();
    // About box.
    void OnAppAbout();

    // The video layer is always there.
    static bool IsQuickTimeReady() { return true; }
    // Whether a value can be written in the machine-wide settings.
    static bool IsMachineKeyWritable();

    const StartArguments& Arguments() const { return m_start; }
    // The main window once made (null before); main.cpp lends it to the lower
    // layers as their IMainWindow.
    QMainWindow* MainWnd() const { return m_pMainWnd; }
    // The first page of the program's help.
    QString HelpFilePath() const { return m_strHelpFilePath; }

private:
    // The steps that further parts of the shell fill (orrindaapp_steps.cpp).
    // true when another instance runs and was handed this start's request.
    bool HandOverToRunningInstance();
    void RunFirstRunSetup();
    void CreateMainFrame();
    void HandOwnRequest();

    void PrepareWorkFolders();
    void WriteAppPaths();

    StartArguments m_start;
    // Held for the life of the first instance.
    std::unique_ptr<CInstanceLock> m_instanceLock;
    std::unique_ptr<QMainWindow> m_frame;
    QMainWindow* m_pMainWnd = nullptr;
    QString m_strHelpFilePath;
    // The event loop's result; a start that ends early ends with 0.
    int m_nExitCode = 0;
};

// The command that starts the first update check (it asks the user first).
inline constexpr int ID_FIRST_UPDATE_CHECK = 32870;
