#pragma once
// The accelerator tables of the frame as data. Which table is active depends on
// the mode of the main view and on whether a text is being edited.
#include <QKeyCombination>
#include <vector>

struct AcceleratorDef {
    QKeyCombination key;
    int command = 0;
};

// Tables 128 (browser), 133 (browser, editing), 137 (viewer, view mode),
// 138 (viewer, editing), 263 (viewer, edit mode), 265 (viewer, other modes);
// an unknown id gives an empty table.
const std::vector<AcceleratorDef>& AcceleratorTable(int id);

// The table for a mode: viewer mode with state 0 takes 137, 263 or 265 by the
// viewer mode (0, 1, other), state 1 takes 138; browser mode takes 128 or 133;
// any other state none (0).
int AcceleratorTableFor(bool viewerMode, int viewerSubMode, int editingState);
