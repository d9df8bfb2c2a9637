#pragma once
// What the main frame needs of its one client window, the main view. The item
// browser provides the view; the frame is built before it and only knows this
// face of it, so the shell does not depend on the browser.
#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class CMainFrame;
class IMainView;
struct FolderData;
struct ItemData;

// What the main view follows after the preferences were confirmed: the movie
// player's size, the data pane's caption font, a redisplay of the current folder
// (of the calendar's day while the calendar is shown), and then the preview's
// current item is selected again.
struct PreferenceChanges {
    bool movieSizeChanged = false;
    int movieSize = 0;
    bool fontSizeChanged = false;
    // Tenths of a point.
    int fontSize = 0;
    bool redisplay = false;
    bool operator==(const PreferenceChanges&) const = default;
};

class IFrameView
{
public:
    virtual ~IFrameView() = default;
    virtual QWidget* Widget() = 0;
    // The same view as the lower layers see it.
    virtual IMainView* AsMainView() = 0;

    virtual bool IsViewerMode() const = 0;
    virtual bool IsPreviewPaneShown() const = 0;
    // The preview pane's current item (index into the item array), -1 for none.
    virtual int PreviewCurrentItemIndex() const = 0;
    // The item the view shows at the index; null for none (a view that shows
    // no items has none).
    virtual const ItemData* ShownItem(int index) const
    {
        (void)index;
        return nullptr;
    }
    // The preview pane holds a picture, and its tool mode (1 drag, 2 zoom).
    virtual bool PreviewHasImage() const = 0;
    virtual int PreviewToolMode() const = 0;
    virtual void OnPreviewToolCommand(int id) = 0;
    // The preview's zoom in percent, for the status bar.
    virtual int PreviewZoomPercent() const = 0;
    // How many selected items match a kind mask of the data pane.
    virtual int SelectedCountOfKind(unsigned mask) const = 0;
    // Selected item indices in selection order.
    virtual std::vector<int> SelectedIndices() const = 0;
    // Hands the selected items to a launcher entry.
    virtual void SendItemsToApplication(int entry) = 0;
    // Redraws after the skin colours changed.
    virtual void RepaintSkin() = 0;
    // The preferences were confirmed. A view without the panes concerned has
    // nothing to follow.
    virtual void ApplyPreferences(const PreferenceChanges& changes) { (void)changes; }
    // Shows the folder tree instead of the calendar in the tab pane.
    virtual void ShowFolderTree() { }
    // Lays the panes out anew for the view's size.
    virtual void RelayoutPanes() { }
    // Reads the node's items again as the main view's RedisplayItems does,
    // with the items selected now selected again where they are still listed
    // and the focused one in sight. A view without a selection of its own just
    // reads them again.
    virtual void RedisplayItemsKeepingSelection(const FolderData& node);
    // Returns from viewer mode to the browser.
    virtual void ExitViewerMode() { }
    // In viewer mode, whether the Edit menu offers undo rather than redo.
    virtual bool OffersUndo() const { return true; }
    // Runs done once the view's first paint with the pictures it shows is on
    // the screen (work the user's first look need not wait for). A view with
    // no pictures to wait for runs it from the event loop.
    virtual void CallAfterPictures(std::function<void()> done)
    {
        QMetaObject::invokeMethod(Widget(), std::move(done), Qt::QueuedConnection);
    }
};

using FrameViewFactory = std::function<std::unique_ptr<IFrameView>(CMainFrame& frame)>;
