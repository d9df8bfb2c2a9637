#pragma once
// The viewer window as the item browser's main view drives it in viewer mode,
// without linking the viewer layer. The viewer registers its factory at
// start-up; until then the substitute makes an empty window that shows nothing.
#include "platform/seams/seams.h"
#include "store/records/records.h"

#include <QString>
#include <memory>

class QWidget;

// The enabling answer of one of the viewer's commands.
struct ViewerCommandState {
    bool handled = true; // false: the command's menu item is left as it is
    bool enabled = false;
    bool checked = false;
};

// The drawing-settings bar of edit mode ("描画設定"): pen colour and width, line
// style and, for closed shapes, the inner colour and style. Tools 6 freehand, 7
// line, 8 ellipse, 9 rectangle.
class IDrawSettingBar
{
public:
    virtual ~IDrawSettingBar() = default;
    virtual QWidget* Widget() = 0;
    // Every combo box back to its first entry.
    virtual void ResetCombos() = 0;
    // Shows the controls the tool uses (the pen for all four, the line style from
    // the line on, the inner group for the closed shapes) and gives the pen
    // colour the focus.
    virtual void ArrangeForTool(int tool) = 0;
    // Moves the tool's settings between the controls and the frame.
    virtual void LoadToolSettings(int tool) = 0;
    virtual void StoreToolSettings(int tool) = 0;
};

class IViewerWindow
{
public:
    virtual ~IViewerWindow() = default;
    virtual QWidget* Widget() = 0;

    // The frame's viewer mode: 0 view (slideshow, strip and text pane), 1 edit,
    // 2 standby-image maker, 3 icon maker. Set before LoadSettings.
    virtual void SetViewerMode(int mode) = 0;
    // Reads the "Viewer" profile values and applies the pane mode.
    virtual bool LoadSettings() = 0;
    // Opens the item (types 5 picture, 10 encrypted picture, 6 video) found in
    // the folder (disk path with a trailing "/"), with the password of an
    // encrypted picture.
    virtual bool OpenItem(
        const ItemEntry& entry, const QString& folder, const QString& password, int itemType)
        = 0;
    // Saves the edits of the current item (viewer modes 1 and 2) when viewer mode
    // ends or another item opens.
    virtual void SaveEdits() = 0;
    // The icon maker's result is exported when viewer mode ends; a viewer without
    // the icon maker has nothing to export.
    virtual void ExportIcon() { }
    // Viewer mode ends: the decrypted copy of an encrypted picture is deleted and
    // its password forgotten, the strip emptied, the sample picture and the
    // picture shown dropped (before the browser shows its pictures again).
    virtual void LeaveViewerMode() = 0;

    virtual void SetPaneModeImage() = 0;
    virtual void SetPaneModeImageText() = 0;
    virtual int GetPaneMode() const = 0;

    // Fills the strip of view mode with the folder's (or the search result's)
    // items, the current one selected.
    virtual void LoadStripItems(bool searchResult, qint32 folderNo, qint32 currentItemNo) = 0;

    // The slideshow: state 0 stopped, 1 forward, 2 backward, 3 fast forward, 4
    // rewind, 5 paused.
    virtual void StartSlideshow() = 0;
    virtual void PlaySlideshow() = 0;
    virtual void PlaySlideshowReverse() = 0;
    virtual void FastForwardSlideshow() = 0;
    virtual void RewindSlideshow() = 0;
    virtual void SlideshowNext() = 0;
    virtual void SlideshowPrevious() = 0;
    virtual void PauseSlideshow() = 0;
    virtual void StopSlideshow() = 0;
    virtual int GetSlideshowState() const = 0;

    // The Edit commands 3038 to 3045 while the text pane has the focus, and the
    // canvas's tool and fit commands.
    virtual bool InfoHasEditFocus() const = 0;
    virtual void OnInfoEditCommand(int command) = 0;
    virtual ViewerCommandState OnUpdateInfoEditCommand(int command) const = 0;
    virtual void OnCanvasEditCommand(int command) = 0;
    virtual ViewerCommandState OnUpdateCanvasEditCommand(int command) const = 0;
    virtual void SetToolMode(int command) = 0;
    virtual ViewerCommandState OnUpdateToolCommand(int command) const = 0;
    // The canvas's tool (1 drag, 3 zoom, 6 to 9 the drawing tools ...), the one
    // before it, its undo state (2: the last change was undone) and whether it is
    // locked against tool changes.
    virtual int CanvasToolMode() const = 0;
    virtual int CanvasPrevToolMode() const = 0;
    virtual int CanvasUndoState() const = 0;
    virtual bool IsCanvasLocked() const { return false; }
    // The movie player's size for the next video, as the size settings store it:
    // 0 half, 1 actual, 2 double, 3 fitted to the window.
    virtual void SetMovieSizeMode(int mode) = 0;
    // The drawing-settings bar of edit mode, owned by the caller; none while the
    // viewer has no drawing tools.
    virtual std::unique_ptr<IDrawSettingBar> CreateDrawSettingBar(QWidget* owner)
    {
        (void)owner;
        return nullptr;
    }
};

// The browser that makes a viewer hands itself in: the viewer shows and
// changes its items through it.
class IItemBrowser;

class IViewerFactory
{
public:
    static constexpr const char* kSeamName = "IViewerFactory";
    static IViewerFactory& Substitute();
    virtual ~IViewerFactory() = default;
    virtual std::unique_ptr<IViewerWindow> Create(QWidget* parent, IItemBrowser& browser) = 0;
};

std::unique_ptr<IViewerWindow> CreateViewerWindow(QWidget* parent, IItemBrowser& browser);
