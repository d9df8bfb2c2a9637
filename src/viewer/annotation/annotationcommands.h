#pragma once
// The commands of the annotations' context menus, one row each: which kinds of
// annotation a command applies to, whether it carries a check mark and when,
// and what it does to the annotation and to the frame's defaults of its kind.
// The canvas registers the rows and finishes what a command leaves to it
// (deleting, opening the text, refitting a URL, the repaint).
#include <span>

class CAnnWnd;
class QWidget;
struct AnnotationData;
struct MainFrameSettings;

enum AnnotationCommandId : int {
    ID_ANN_DELETE = 3080,
    ID_ANN_EDIT = 3081,
    ID_ANN_COLOR = 3082,
    ID_ANN_BACKCOLOR = 3083,
    ID_ANN_FONT = 3084,
    ID_ANN_FRAME = 32970,
    ID_ANN_TRANSPARENT = 32971,
};

// What the canvas does after a command ran.
enum class AnnotationEffect {
    None, // nothing changed (a dialog cancelled)
    Changed,
    ChangedFitUrl, // changed, and a URL's box fits its text again
    Delete,
    EditText,
};

// The submenu of choices a command belongs to.
enum class AnnotationChoices { None, FontSize, MarkerColor, ArrowHead, LineWidth };

struct AnnotationCommand {
    int id;
    // A bit (1 << kind) per kind of annotation the command applies to.
    unsigned kinds;
    AnnotationChoices choices;
    // The caption of a choice's item (UTF-8); the other items are named by the
    // menu of each kind.
    const char* text;
    // What a choice sets: a size in tenths of a point, a colour, a direction or
    // a width.
    int value;
    // Whether the item is checked for the record; null: it carries no mark.
    bool (*checked)(const AnnotationData& data, int value);
    // Changes the annotation (asking through a dialog over parent where the
    // command asks) and the frame's default that follows it.
    AnnotationEffect (*run)(CAnnWnd& annotation, MainFrameSettings& settings, int value, QWidget* parent);
};

// The rows, in the order of the menus' items.
std::span<const AnnotationCommand> AnnotationCommands();
const AnnotationCommand* FindAnnotationCommand(int id);
// Whether the command applies to the annotation (none, or a deleted one: never).
bool AnnotationCommandApplies(const AnnotationCommand& command, const CAnnWnd* annotation);
