#include "shell/mainframe/accelerators.h"

#include "shell/mainframe/commandids.h"

namespace {

AcceleratorDef Key(Qt::Key key, int command, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return AcceleratorDef{QKeyCombination(mods, key), command};
}

std::vector<AcceleratorDef> Browser()
{
    std::vector<AcceleratorDef> t;
    for (int i = 0; i < 6; ++i) {
        t.push_back(Key(Qt::Key(Qt::Key_1 + i), cmd::Favorite1 + i, Qt::ControlModifier));
        t.push_back(
            Key(Qt::Key(Qt::Key_1 + i), cmd::Favorite1 + i, Qt::ControlModifier | Qt::KeypadModifier));
    }
    t.push_back(Key(Qt::Key_A, cmd::SelectAll, Qt::ControlModifier));
    t.push_back(Key(Qt::Key_C, cmd::Copy, Qt::ControlModifier));
    t.push_back(Key(Qt::Key_F, cmd::TextSearch, Qt::ControlModifier));
    t.push_back(Key(Qt::Key_N, cmd::NewFolder, Qt::ControlModifier));
    t.push_back(Key(Qt::Key_O, cmd::Open, Qt::ControlModifier));
    t.push_back(Key(Qt::Key_P, cmd::Print, Qt::ControlModifier));
    t.push_back(Key(Qt::Key_R, cmd::SelectNone, Qt::ControlModifier));
    t.push_back(Key(Qt::Key_V, cmd::Paste, Qt::ControlModifier));
    t.push_back(Key(Qt::Key_F1, cmd::HelpContents));
    // Full screen on and off, as in other programs.
    t.push_back(Key(Qt::Key_F11, cmd::FullScreen));
    t.push_back(Key(Qt::Key_F4, cmd::PreviewComment));
    t.push_back(Key(Qt::Key_F5, cmd::PreviewProperties));
    return t;
}

// While a text is edited the plain clipboard keys belong to the edit control.
std::vector<AcceleratorDef> Editing()
{
    const auto all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    return {Key(Qt::Key_C, cmd::EditCopy, all), Key(Qt::Key_V, cmd::EditPaste, all)};
}

// The keys with which users of picture viewers step through pictures: Left and
// Right, Page Up and Page Down, Space and Backspace.
void AddStepKeys(std::vector<AcceleratorDef>& t)
{
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Backspace})
        t.push_back(Key(key, cmd::ViewerPrev));
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Space})
        t.push_back(Key(key, cmd::ViewerNext));
}

std::vector<AcceleratorDef> ViewerView()
{
    std::vector<AcceleratorDef> t{Key(Qt::Key_Escape, cmd::BackToBrowser), Key(Qt::Key_F1, cmd::ViewerHelp),
        Key(Qt::Key_F11, cmd::FullScreen)};
    AddStepKeys(t);
    return t;
}

// The picture editor steps through the folder's items too; each step saves the
// edits of the item it leaves.
std::vector<AcceleratorDef> ViewerEdit()
{
    std::vector<AcceleratorDef> t{Key(Qt::Key_Escape, cmd::BackToBrowser), Key(Qt::Key_F1, cmd::ViewerHelp),
        Key(Qt::Key_Z, cmd::ViewerUndo, Qt::ControlModifier)};
    AddStepKeys(t);
    return t;
}

} // namespace

const std::vector<AcceleratorDef>& AcceleratorTable(int id)
{
    static const std::vector<AcceleratorDef> t128 = Browser(), t133 = Editing(), t137 = ViewerView(),
                                             t263 = ViewerEdit(), none;
    switch (id) {
    case 128:
        return t128;
    case 133:
    case 138:
        return t133;
    case 137:
        return t137;
    case 263:
    case 265:
        return t263;
    default:
        return none;
    }
}

int AcceleratorTableFor(bool viewerMode, int viewerSubMode, int editingState)
{
    if (viewerMode) {
        if (editingState == 0)
            return viewerSubMode == 0 ? 137 : viewerSubMode == 1 ? 263 : 265;
        return editingState == 1 ? 138 : 0;
    }
    if (editingState == 0)
        return 128;
    return editingState == 1 ? 133 : 0;
}
