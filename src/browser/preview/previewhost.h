#pragma once
// What the preview pane needs of the window around it: the main view answers for
// the data pane, the thumbnail pane and the frame's status bar.
#include <QString>

class IPreviewHost
{
public:
    virtual ~IPreviewHost() = default;
    // Whether the user has the preview pane shown.
    virtual bool IsPreviewPaneShown() const = 0;
    // The data pane's first selected item (its index), -1 for none.
    virtual int FirstSelectedIndex() const = 0;
    // The frame's status bar shows the item of that index (-1 empties it).
    virtual void ShowItemStatus(int index) = 0;
    // The frame's zoom pane.
    virtual void SetZoomStatusText(const QString& text) = 0;
    // A wheel turn or a key over the preview moves the thumbnail selection, which
    // in turn shows another item here (Qt key codes; the wheel comes as the left
    // and right arrows).
    virtual void MoveThumbSelection(int key) = 0;
    // Whether the thumbnail pane is drawing its selection rectangle.
    virtual bool IsThumbBandActive() const { return false; }
    // The Delete key: the data pane's selected items go, once the key's
    // handler returned.
    virtual void DeleteSelectedItems() = 0;
    // A double click in drag mode opens the item for editing.
    virtual void OpenItemForEditing(int index) = 0;
    // Whether a command of the pane's context menu can act now: the part of the
    // program behind it (opening items, correction, the data pane's operation)
    // is there.
    virtual bool CanRunPreviewCommand(int id) const = 0;
    // Carries out a command of the context menu on the item of that index.
    virtual void RunPreviewCommand(int id, int index) = 0;
};
