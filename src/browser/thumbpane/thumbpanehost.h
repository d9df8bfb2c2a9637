#pragma once
// What the thumbnail view needs of the pane that holds it: the frame and the
// browser context, the display mode and captions it draws by, and the
// commands a cell's input and menu start. The data pane
// implements it; the view never sees the pane's class.
#include "store/records/records.h"

#include <QPixmap>
#include <QPoint>
#include <QString>

class CBrowserContext;
class CPreviewPane;
class IBrowserFrame;

// Display modes.
enum DataDisplayMode : int {
    DM_MIXED = 1,
    DM_SMALL = 2,
    DM_MEDIUM = 3,
    DM_LARGE = 4,
    DM_EXTRA_LARGE = 5,
    DM_LIST_THUMBS = 6,
    DM_LIST = 7,
};

// The five caption flags, in their order.
enum DataShowFlag : int { SF_TITLE = 0, SF_COMMENT, SF_DATETIME, SF_IMAGESIZE, SF_TAGICON, SF_COUNT };

// No folder node, or the root of the local, network or removable albums: the
// view offers neither a band nor its folder commands there.
inline bool IsRootOrNoneNode(int kind)
{
    return kind == NK_NONE || kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT;
}

class IThumbPaneHost
{
public:
    virtual ~IThumbPaneHost() = default;
    virtual IBrowserFrame& Frame() const = 0;
    // The selection and the current item the view writes.
    virtual CBrowserContext& Context() const = 0;
    virtual CPreviewPane* Preview() const = 0;
    virtual bool IsPreviewPaneShown() const = 0;

    virtual int DisplayMode() const = 0;
    virtual bool IsThumbnailViewActive() const = 0;
    virtual bool ShowFlag(int flag) const = 0;
    virtual bool AutoSort() const = 0;
    // The captions' font size in tenths of a point.
    virtual int CaptionFontSize() const = 0;

    // The item command of a cell menu's entry (its command id) on the cell of
    // that index, or on the selection (-1); it runs from the event loop.
    virtual void RunItemCommand(int id, int index) = 0;
    // The Delete key: the selected items go, once the key's handler returned.
    virtual void DeleteSelectedItems() = 0;

    virtual void RedisplayItems(const FolderData& node, int relayoutFlags, int refreshMode, bool noPreview,
        int showIndex, const ItemFilterData* filter)
        = 0;
    // The date-range filter of the calendar's selected day.
    virtual ItemFilterData CalendarDayFilter() const = 0;
    virtual void ShowItemCount(int count) = 0;

    virtual void OpenItemWithPassword(int index) = 0;
    virtual void PlayVideoInPreview(int index) = 0;
    virtual bool IsPrintableItem(int index) const = 0;
    // How many selected items are of the kinds of the mask (the cells' menus
    // ask it).
    virtual int IsSelectedOfKind(unsigned mask) const = 0;
    // The drag of the selected items; what it dropped (0: nothing).
    virtual int StartItemDrag(const QPixmap& image = {}, const QPoint& hotSpot = {}) = 0;
    // The title change at the end of the view's in-place edit; 0 done, else a
    // code of the title change.
    virtual int RenameItem(int index, const QString& newText, const QString& oldText) = 0;
};
