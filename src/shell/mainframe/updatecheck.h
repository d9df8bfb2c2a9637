#pragma once
// The two update commands: the menu's and the one start-up posts once. Each
// asks first, reads the update information and starts the updater over the
// frame.
class CMainFrame;

class CUpdateCheck
{
public:
    explicit CUpdateCheck(CMainFrame& frame);

    // The update check of the menu command or of the first start (true when the
    // updater was started); whether the menu command may run.
    bool OnAutoUpdate(int id);
    static bool MayUpdate();

private:
    CMainFrame& m_frame;
};
