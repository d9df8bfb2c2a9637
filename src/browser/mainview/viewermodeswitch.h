#pragma once
// Viewer mode of the main view: entering it on an item (the browser's panes and
// bars give way to the viewer window and its bars, menu and keys), the commands
// routed to the viewer while it lasts, and leaving it (the browser comes back as
// it was and the folder is shown again). It owns the viewer window, the drawing
// settings bar of edit mode and the lock on a removable medium. The main view
// owns it; its rows of the command registry live as long as the view.
#include "platform/ui/madeonfirstuse.h"
#include "shell/medialock/medialock.h"

#include <QString>
#include <array>
#include <memory>

class CCmdUI;
class CMainView;
class IBrowserFrame;
class IDrawSettingBar;
class IViewerWindow;

class CViewerModeSwitch
{
public:
    // The viewer window, a child of the view, is made hidden when first asked
    // for: most sessions never open one.
    CViewerModeSwitch(CMainView& view, IBrowserFrame& frame);
    ~CViewerModeSwitch();

    // Puts the viewer's command rows into the command registry.
    void Register();
    bool IsViewerMode() const { return m_bViewerMode; }
    // Switches to viewer mode on the item at the index, in the kind the frame's
    // m_nViewerMode holds, with the password of an encrypted picture (empty
    // otherwise); false when the item is gone or its folder cannot be found.
    bool EnterViewerMode(int index, const QString& password);
    void ExitViewerMode();
    // The viewer's Edit menu offers undo rather than redo.
    bool OffersUndo() const;
    IViewerWindow* Viewer() const { return m_viewer.get(); }
    IDrawSettingBar* DrawSettingBar() const { return m_drawSetting.get(); }
    // The viewer window fills the client area (with a margin in the editing
    // kinds).
    void LayoutViewer(int cx, int cy);

private:
    bool OnViewerCommand(int id);
    bool OnUpdateViewerCommand(CCmdUI& ui);
    void ArrangeDrawSetting(int command, int previousTool);
    void StopSlideshowAndLeave();

    CMainView& m_view;
    IBrowserFrame& m_frame;
    bool m_bViewerMode = false;
    MadeOnFirstUse<IViewerWindow> m_viewer;
    std::unique_ptr<IDrawSettingBar> m_drawSetting;
    CMediaLock m_mediaLock;
    // The five browser bars shown when viewer mode began.
    std::array<bool, 5> m_browserBarsShown{};
};
