#pragma once
// The preferences command: the sheet over the frame's settings, then what must
// follow at once, and the save of the preference group.
class CMainFrame;

class CPreferencesCommand
{
public:
    explicit CPreferencesCommand(CMainFrame& frame);

    // The preferences sheet; true when it was closed with OK.
    bool OnPreferences(bool hiddenPages);
    static bool HiddenPreferencePagesKeyDown();

private:
    CMainFrame& m_frame;
};
