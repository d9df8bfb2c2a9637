#pragma once
// What the data pane needs of the window that holds it: the shared browser
// context and preview, the album tree, the viewer, the calendar and the panes
// around it that follow what the data pane shows. The main view implements it;
// the pane never sees the view's class.
#include <QDate>
#include <QString>

class CBrowserContext;
class CPreviewPane;
class IDesktopTree;
class IViewerWindow;
class QWidget;

class IDataPaneHost
{
public:
    virtual ~IDataPaneHost() = default;
    // The host's window: the parent of the pane's dialogs, kept from drawing
    // while a folder loads.
    virtual QWidget* Widget() = 0;
    // The node, selection and current item the panes share.
    virtual CBrowserContext& Context() const = 0;
    virtual CPreviewPane* Preview() const = 0;
    virtual bool IsPreviewPaneShown() const = 0;
    // The data pane's first selected item (its index), -1 for none.
    virtual int FirstSelectedIndex() const = 0;
    // The preview lets go of its item's file, which is about to be rewritten.
    virtual void ReleasePreviewFile() = 0;
    // The panes are laid out again, keeping the separators where they are.
    virtual void RelayoutPanes() = 0;
    // The album tree (null while there is none).
    virtual IDesktopTree* Tree() = 0;

    // ---- the viewer ----
    virtual bool IsViewerMode() const = 0;
    // Viewer mode on the item at the index, in the kind the frame's viewer mode
    // holds, with an encrypted picture's password; false when nothing opened.
    virtual bool EnterViewerMode(int index, const QString& password) = 0;
    virtual IViewerWindow* Viewer() const = 0;

    // ---- what follows a search result ----
    // The source-image pane shows that picture file (an empty path empties it).
    virtual void ShowSourceImage(const QString& path) = 0;
    // Shows the similarity bar, the strength bar or neither (both false).
    virtual void ShowThresholdBars(bool similarity, bool strength) = 0;

    // ---- the calendar ----
    // The day the calendar has selected.
    virtual QDate CalendarSelectedDay() const = 0;
    // A search result takes the calendar's place (the tree is shown on its tab).
    virtual void LeaveCalendar() = 0;
    // While the calendar is shown, after items were added, removed or re-dated:
    // its item days are read again (clearShades: the bars counted again too),
    // and with selectedDayShade the bar of the day shown is counted again.
    virtual void RenewCalendarDays(bool clearShades, bool selectedDayShade) = 0;
};
