#pragma once
// What the item browser needs of the main frame beyond what the store sees of
// it: the command route, the status bar, the bars, menu and keys that viewer
// mode swaps, and the few values the frame keeps for commands it hands on. The
// browser's panes hold the frame only through this face, so that they build
// without the frame's own header.
#include "store/services/mainframe.h"

#include <QList>
#include <QString>
#include <vector>

class QAction;
class QPoint;
class QWidget;

class IBrowserFrame : public IMainFrame
{
public:
    // The frame's window: the owner of the dialogs the panes open.
    virtual QWidget* Window() = 0;
    // Runs a command through the command registry, as a menu would.
    virtual void OnCommand(int id) = 0;
    // Serves the requests other processes queued while a long command ran.
    virtual void ProcessExternalRequests() = 0;
    virtual bool IsFullScreen() const = 0;
    // In full screen, the bar of full screen shows again in its row at the top
    // of the screen; and hides (once the events under way are served) unless
    // the point is on it. The latter is false when there was nothing to hide.
    virtual bool IsFullScreenToolBarVisible() const = 0;
    virtual void ShowFullScreenBarAgain() = 0;
    virtual bool HideFullScreenBarUnlessUnder(const QPoint& global) = 0;

    // The status bar: the item at the index (-1 none), the count of the items
    // shown (-1 empty), one pane's text.
    virtual void ShowItemStatus(int index) = 0;
    virtual void ShowItemCount(int count) = 0;
    virtual void SetStatusPaneText(int indicator, const QString& text) = 0;
    // Forgets the item the status bar shows, so that the next one is shown anew.
    virtual void ForgetStatusItem() = 0;

    // The menu of that id becomes the menu bar; the accelerators of the editing
    // state (0 normal, 1 a text is edited).
    virtual void LoadMenu(int id) = 0;
    virtual void LoadModeAccelerators(int editingState) = 0;
    // The menu bar's pop-ups, in order.
    virtual QList<QAction*> MenuBarActions() const = 0;
    // The tool bar of that id, none when the frame has no such bar.
    virtual QWidget* ToolBarWidget(int id) const = 0;
    // The skin's top gradient colour as stored (0x00BBGGRR).
    virtual unsigned GradientTop() const = 0;

    // The kind the viewer opens in (0 the browser is shown).
    virtual int ViewerMode() const = 0;
    virtual void SetViewerMode(int mode) = 0;
    // true while the start-up selects its first folder: the folder is shown as
    // the album holds it and compared with the disk after the first paint.
    virtual bool IsStartupSelection() const = 0;
    // The print command's work list: the printable items of the selection it
    // hands to the print dialog; that command alone fills and empties it.
    virtual std::vector<quint32>& WorkItemsA() = 0;
    // The target folder of the last export: the next one starts there.
    virtual QString ExportPath() const = 0;
    virtual void SetExportPath(const QString& path) = 0;

    // The launcher table's rows: how many, each row's program and launch flags;
    // and the application bar's highlighted button cleared.
    virtual int LauncherCount() const = 0;
    virtual QString LauncherPath(int row) const = 0;
    virtual int LauncherKind(int row) const = 0;
    virtual void ClearLauncherHotButton() = 0;
};
