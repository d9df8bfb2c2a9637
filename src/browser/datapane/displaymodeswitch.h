#pragma once
// Which of the data pane's views shows the items and with which captions: the
// display mode (the thumbnail view in modes 2 to 5, the list view in mode 7)
// and the caption flags, the commands that change them (the folder's items are
// shown again in the new mode, the selection kept) and their enabling. The
// data pane owns it; its views ask the pane, which asks this.
#include "browser/thumbpane/thumbpanehost.h"

class CCmdUI;
class CDataShowPane;

class CDisplayModeSwitch
{
public:
    explicit CDisplayModeSwitch(CDataShowPane& pane);

    int DisplayMode() const { return m_nDisplayMode; }
    // Shows the view of the mode and hides the other; the list view follows
    // the items only while it is shown.
    void SetDisplayMode(int mode, bool singleSelection);
    bool ShowFlag(int flag) const { return flag >= 0 && flag < SF_COUNT && m_showFlags[flag]; }
    void SetShowFlag(int flag, bool on);

    // The menu, bar and key commands of the modes and the caption flags.
    void OnUpdateDisplayMode(CCmdUI& ui, int mode) const;
    void ChangeDisplayMode(int mode);
    void OnUpdateShowFlag(CCmdUI& ui, int flag) const;
    void ToggleShowFlag(int flag);

private:
    // The current node shown again in the mode in force, the selection kept.
    void ShowAgain(const FolderData& node, bool calendar);

    CDataShowPane& m_pane;
    int m_nDisplayMode = DM_MEDIUM;
    bool m_showFlags[SF_COUNT] = {false, false, false, false, false};
};
