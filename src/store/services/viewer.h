#pragma once
// The viewer window as the item browser's main view drives it in viewer mode,
// without linking the viewer layer. The viewer registers its factory at
// start-up; until then the substitute makes an empty window that shows nothing.
#include "platform/seams/seams.h"
#include "store/records/records.h"

#include <QString>
#include <memory>

class QWidget;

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
    // Viewer mode ends: the decrypted copy of an encrypted picture is deleted and
    // its password forgotten, the strip emptied and the sample picture dropped.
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
    virtual void SetToolMode(int command) = 0;
};

class IViewerFactory
{
public:
    static constexpr const char* kSeamName = "IViewerFactory";
    static IViewerFactory& Substitute();
    virtual ~IViewerFactory() = default;
    virtual std::unique_ptr<IViewerWindow> Create(QWidget* parent) = 0;
};

std::unique_ptr<IViewerWindow> CreateViewerWindow(QWidget* parent);
