#pragma once
// The preferences command's run of the sheet: the frame's values are copied into
// the pages, the sheet runs modally, and on OK the pages' values are copied back.
// The colour page changes the frame's colours while the sheet is open; Cancel
// puts all six back.
#include "shell/mainframe/frameview.h"
#include "store/services/mainframesettings.h"

#include <functional>
#include <memory>

class CDlgKankyoPropSheet;
class QWidget;

// The pages in the order they are added; the thumbnail and debug pages only when
// `hiddenPages`.
struct PreferencesRun {
    MainFrameSettings& settings;
    // Repaints the frame's skin after a colour change.
    std::function<void()> repaintSkin;
    bool hiddenPages = false;
    QWidget* owner = nullptr;
};

// true when the sheet was closed with OK; `changes` then tells what the main view
// must follow.
bool RunPreferencesSheet(const PreferencesRun& run, PreferenceChanges* changes);

// The two halves of the run: the sheet with its pages filled from the settings
// (not yet shown), and the copy back after OK.
std::unique_ptr<CDlgKankyoPropSheet> MakePreferencesSheet(const PreferencesRun& run);
void TakeBackPreferences(CDlgKankyoPropSheet& sheet, MainFrameSettings& settings, PreferenceChanges* changes);
