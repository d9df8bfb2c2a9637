#pragma once
// The main view's left pane: the album tree and the calendar under their tabs.
// The album tree's layer makes it; the view reaches it only through this seam,
// whose substitute is a plain pane over the tree's substitute.
#include "platform/seams/seams.h"

#include <memory>

class COleDateTime;
class IBrowserFrame;
class CMainView;
class IDesktopTree;
class QWidget;

class IFolderPane
{
public:
    virtual ~IFolderPane() = default;
    // The pane's window, a child of the view.
    virtual QWidget* Widget() = 0;
    virtual IDesktopTree* Tree() = 0;
    // Shows the tree instead of the calendar; the album and folder that were
    // shown before the calendar are shown again.
    virtual void ShowFolderTree() = 0;
    // Shows the tab of the calendar or of the tree as the calendar flag stands,
    // with nothing switched (on the way back from the viewer).
    virtual void ShowTab(bool calendar) = 0;
    // A search result takes the calendar's place: the tree is shown on its tab
    // and the album and folder kept for the way back from the calendar are
    // forgotten, so that nothing replaces the result.
    virtual void LeaveCalendar() = 0;
    // While the calendar is shown, after items were added, removed or re-dated:
    // the album's item days read again (force: even for the same month;
    // clearShades: the bars counted again), and one day's bar counted again.
    virtual void UpdateDayStates(bool force, bool clearShades) = 0;
    virtual void UpdateDayShade(const COleDateTime& day) = 0;
};

class IFolderPaneFactory
{
public:
    static constexpr const char* kSeamName = "IFolderPaneFactory";
    static IFolderPaneFactory& Substitute();
    virtual ~IFolderPaneFactory() = default;
    virtual std::unique_ptr<IFolderPane> Create(CMainView& view, IBrowserFrame& frame) = 0;
};
